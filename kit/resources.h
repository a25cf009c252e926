// The kit's resource module: a resource library made current by SETRESOURCES, from
// which icons and bitmaps are looked up by name.
#pragma once

#include <string>

namespace kit {

// How the current resource module hands out its pictures: the name of its lookup
// function, `const unsigned char* find(const char* name, int kind, size_t* size)`
// (the encoded bytes of that resource, PNG or BMP, or null), and the kinds it takes
// for a bitmap and an icon. The program names them before SETRESOURCES; until then
// no module holds a picture.
struct ResourceExports {
    std::string findSymbol;
    int bitmapKind = 0;
    int iconKind = 0;
};
void SetResourceExports(ResourceExports exports);

// Loads the library file (once per name) and makes it the current resource module.
// A missing or unloadable library shows no message; the program stays the module.
bool SETRESOURCES(const std::string& file);

// Releases every library SETRESOURCES loaded; the program is the resource module again.
void FREERESOURCES();

}  // namespace kit
