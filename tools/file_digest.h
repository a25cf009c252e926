// A 64-bit FNV-1a digest of a file's bytes: enough to tell whether two versions of the
// program wrote the same file, not meant to resist anyone forging one.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace demo {

// The digest of the whole file at `path`; 0 when it cannot be read.
inline std::uint64_t FileDigest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::uint64_t h = 0xcbf29ce484222325ull;
  std::vector<char> buf(1 << 20);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      h ^= static_cast<unsigned char>(buf[i]);
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

}  // namespace demo
