// The kit's resource module: a resource library made current by SETRESOURCES, from
// which icons and bitmaps are looked up by name.
#pragma once

#include <string>

namespace kit {

// Loads the library file (once per name) and makes it the current resource module.
// A missing or unloadable library shows no message; the program stays the module.
bool SETRESOURCES(const std::string& file);

// Releases every library SETRESOURCES loaded; the program is the resource module again.
void FREERESOURCES();

}  // namespace kit
