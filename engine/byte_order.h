// Fixed-width integer reads and writes in both byte orders.
//
// Every on-disk integer of the .dbf and .cdx formats goes through these helpers, so no
// codec does pointer casts or depends on the host's byte order or alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace engine::bytes {

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t GetBE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
// Little-endian integer of `n` bytes (n <= 8).
inline uint64_t GetLEN(const uint8_t* p, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

inline void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void PutLEN(uint8_t* p, uint64_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// How many leading bytes `a` and `b` share, at most `limit`; eight at a time where it
// can.
inline uint32_t SharedPrefix(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    constexpr bool little = std::endian::native == std::endian::little;
    uint32_t same = 0;
    while (limit - same >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a + same, 8);
        std::memcpy(&y, b + same, 8);
        if (x != y)
            return same + static_cast<uint32_t>((little ? std::countr_zero(x ^ y) : std::countl_zero(x ^ y)) / 8);
        same += 8;
    }
    while (same < limit && a[same] == b[same]) ++same;
    return same;
}

}  // namespace engine::bytes
