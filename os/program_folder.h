// The running program's own file and folder, as the kernel names them.
#pragma once

#include <string>

namespace os {

// The full path of the running executable (/proc/self/exe), its exact bytes; empty
// when the kernel does not tell.
std::string ProgramFile();

// The folder of ProgramFile(), ending in '/'; empty when unknown.
std::string ProgramFolder();

// Upper-cases the ASCII letters only, whatever the locale, so that the text keeps its
// length and every other byte.
std::string UpperAscii(std::string text);

}  // namespace os
