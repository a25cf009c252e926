// Writes the resource library's table of named resources as a C source file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawtool {

struct EmbeddedResource {
  std::string name;   // exact lookup name, e.g. "A_7"
  int kind;           // VORBTN_ICON or VORBTN_BITMAP
  std::vector<std::uint8_t> bytes;  // encoded picture (PNG)
};

// The C source of the table declared in resources/vorbtn_table.h: one byte array
// per resource and the array of entries, in the order given.
std::string EmbedAsC(const std::vector<EmbeddedResource>& resources);

}  // namespace drawtool
