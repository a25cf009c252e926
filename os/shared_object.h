// Whether a file can be handed to the dynamic loader without risk.
//
// The loader maps a library's segments straight from the file: a file cut short (a
// partial copy) maps pages past its end, and the first touch of them kills the process
// with a bus error. So a library file is checked first and refused unless it is a whole
// ELF shared object for this machine.
#pragma once

#include <string>

namespace os {

// True when `path` is an ELF shared object (type ET_DYN) of the running program's
// class, byte order and machine, and every program header segment, section and header
// table that it declares lies within the file.
bool IsWholeSharedObject(const std::string& path);

}  // namespace os
