// Libraries loaded by name at run time, as the program calls them: LOADLIBRARY,
// GETPROCADD, FWCALLDLL, FREELIBRARY.
//
// Module handles are small numbers above 32 from the kit's own table, 0 on failure.
// A module already loaded is found again by its file's base name ignoring case and
// shared (reference counted). A bare name is looked for in the program folder first
// (names matched ignoring case), then by the system's usual library search; never in
// the current working folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// The handle GETINSTANCE gives for the program's own file.
inline constexpr long kProgramInstance = 0x00400000;

// Value kinds of an export's result and parameters, as GETPROCADD describes them.
inline constexpr int kDllInt32 = 3;       // result: 32-bit integer, given back as a number
inline constexpr int kDllInt32Param = 7;  // parameter: 32-bit integer taken from a number

// What GETPROCADD found: the export's address (null when the module lacks it) and how
// it is called.
struct DllCall {
    void* address = nullptr;
    bool calleeCleans = true;  // accepted for callers that name it; x86-64 has one calling convention
    int resultKind = kDllInt32;
    std::vector<int> paramKinds{kDllInt32Param};
};

long LOADLIBRARY(const std::string& name);

// One release of one load; the module is unloaded when nothing holds it any more.
// False for a handle that is not loaded.
bool FREELIBRARY(long handle);

DllCall GETPROCADD(long handle, const std::string& name, bool calleeCleans = true,
                   int resultKind = kDllInt32, std::vector<int> paramKinds = {kDllInt32Param});

// Calls the export once with `argument` and gives its result back; no value (and no
// call) when the address is null. Throws std::invalid_argument for a descriptor other
// than one 32-bit integer in, one out.
std::optional<int32_t> FWCALLDLL(const DllCall& call, int32_t argument);

// The file a loaded module came from; empty for a handle that is not loaded.
std::string LibraryFileName(long handle);

}  // namespace kit
