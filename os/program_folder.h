// The running program's own file and folder, as the kernel names them.
#pragma once

#include <string>

#include "os/ascii.h"  // UpperAscii, with which callers compare the folder's text

namespace os {

// The full path of the running executable (/proc/self/exe), its exact bytes; empty
// when the kernel does not tell.
std::string ProgramFile();

// The folder of ProgramFile(), ending in '/'; empty when unknown.
std::string ProgramFolder();

}  // namespace os
