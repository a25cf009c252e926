// Kit-internal lookup of named pictures in the current resource module.
#pragma once

#include <QImage>
#include <string>

namespace kit {

// The decoded bitmap / icon of that name; a null image when the current module
// holds none (no message).
QImage FindResourceBitmap(const std::string& name);
QImage FindResourceIcon(const std::string& name);

}  // namespace kit
