#include "kit/library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "kit/rt_state.h"
#include "os/ascii.h"
#include "os/path_mapping.h"
#include "os/program_folder.h"
#include "os/shared_object.h"

namespace kit {
namespace {
struct Module {
    void* dl = nullptr;
    std::string file;      // the path it was loaded from
    std::string baseKey;   // its base name in lower case: how a bare name finds it again
    int references = 0;
};

struct LibraryTable {
    std::map<long, Module> modules;
    long nextHandle = 33;  // callers treat 1 ... 32 as a failed load
};

LibraryTable& table() {
    static LibraryTable t;
    return t;
}

// How a bare name finds a loaded module again: its base name, case ignored.
std::string bareNameKey(const std::string& path) { return os::LowerAscii(std::string(os::BaseName(path))); }

long share(long handle) {
    ++table().modules.at(handle).references;
    return handle;
}

long findByBaseName(const std::string& name) {
    const std::string key = bareNameKey(name);
    for (const auto& [handle, module] : table().modules)
        if (module.baseKey == key) return handle;
    return 0;
}

long findByDl(void* dl) {
    for (const auto& [handle, module] : table().modules)
        if (module.dl == dl) return handle;
    return 0;
}

// Loads a library file named by its path on disk. A file that is not a whole shared
// object for this machine (a partial copy, say) is refused before the loader maps it:
// mapped, it could kill the program with a bus error.
void* openFile(const std::string& path) {
    if (!os::IsWholeSharedObject(path)) return nullptr;  // also a missing file
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Opens the module: a path where it points, a bare name in the program folder first,
// then through the system's search (which never looks in the working folder).
std::pair<void*, std::string> openModule(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        const std::string path = os::OnDisk(name);
        void* dl = openFile(path);
        return {dl, dl ? path : std::string()};
    }
    const std::string folder = os::ProgramFolder();
    if (!folder.empty()) {
        const std::string local = os::OnDisk(folder + name);
        if (void* dl = openFile(local)) return {dl, local};
    }
    void* dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (dl && dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        return {dl, map->l_name};
    return {dl, name};
}
}  // namespace

long LOADLIBRARY(const std::string& name) {
    if (name.empty()) return 0;
    const bool bare = name.find('/') == std::string::npos;
    if (bare) {
        if (long handle = findByBaseName(name)) return share(handle);
    } else {
        const std::string path = os::OnDisk(name);
        for (const auto& [handle, module] : table().modules)
            if (module.file == path) return share(handle);
    }
    auto [dl, file] = openModule(name);
    if (!dl) return 0;
    // The same file reached under another name: the loader shares it, and so do we.
    if (long handle = findByDl(dl)) {
        dlclose(dl);
        return share(handle);
    }
    auto& t = table();
    const long handle = t.nextHandle++;
    t.modules[handle] = Module{dl, file, bareNameKey(file), 1};
    return handle;
}

bool FREELIBRARY(long handle) {
    auto& modules = table().modules;
    const auto it = modules.find(handle);
    if (it == modules.end()) return false;
    if (--it->second.references == 0) {
        dlclose(it->second.dl);
        modules.erase(it);
    }
    return true;
}

int rt::LoadedLibraryCount() { return static_cast<int>(table().modules.size()); }

void rt::ReleaseEveryLibrary() {
    for (const auto& [handle, module] : table().modules) dlclose(module.dl);
    table().modules.clear();
}

DllCall GETPROCADD(long handle, const std::string& name, bool calleeCleans, int resultKind,
                   std::vector<int> paramKinds) {
    DllCall call;
    call.calleeCleans = calleeCleans;
    call.resultKind = resultKind;
    call.paramKinds = std::move(paramKinds);
    const auto it = table().modules.find(handle);
    if (it != table().modules.end() && !name.empty()) call.address = dlsym(it->second.dl, name.c_str());
    return call;
}

std::optional<int32_t> FWCALLDLL(const DllCall& call, int32_t argument) {
    if (call.resultKind != kDllInt32 || call.paramKinds != std::vector<int>{kDllInt32Param})
        throw std::invalid_argument(
            "FWCALLDLL: only exports taking one 32-bit integer and returning one can be called");
    if (!call.address) return std::nullopt;
    using Export = int32_t (*)(int32_t);
    return reinterpret_cast<Export>(call.address)(argument);
}

std::string LibraryFileName(long handle) {
    const auto it = table().modules.find(handle);
    return it == table().modules.end() ? std::string() : it->second.file;
}

}  // namespace kit
