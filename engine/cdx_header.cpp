/*
 * Converts a 1024-byte .cdx header to and from a CdxHeader. Decoding reads the fixed fields
 * through the byte-order helpers, checks them, and then copies the two expressions out of the pool
 * in the second page. Encoding zeroes the whole header and writes the key expression at pool
 * position 0, with the FOR expression just after the key's NUL.
 */
#include "engine/cdx_header.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"

namespace engine {

// All fields are filled before any check runs, and decoding returns at the first failing check, so
// on failure `h` is partly set.
const char* DecodeCdxHeader(const uint8_t* b, CdxHeader& h) {
    h.root = bytes::GetLE32(b);
    h.freeList = bytes::GetLE32(b + 4);
    h.counter = bytes::GetBE32(b + 8);
    h.keyLength = bytes::GetLE16(b + 12);
    h.options = b[14];
    h.signature = b[15];
    h.descending = bytes::GetLE16(b + 502);
    if (h.signature != 1) return "bad signature";
    if ((h.options & kOptionCompact) == 0) return "options without the compact flag";
    if (h.keyLength == 0 || h.keyLength > kMaxKeyLength) return "bad key length";
    // The root must be page-aligned and lie past the two header pages: 512 fails, and 1024 passes.
    if (h.root % kPageSize != 0 || h.root < kHeaderSize) return "bad root offset";
    uint16_t forPos = bytes::GetLE16(b + 504);
    uint16_t forLen = bytes::GetLE16(b + 506);
    uint16_t keyPos = bytes::GetLE16(b + 508);
    uint16_t keyLen = bytes::GetLE16(b + 510);
    const char* pool = reinterpret_cast<const char*>(b + kPageSize);
    auto expr = [&](uint16_t pos, uint16_t len, std::string& out) {
        // The range must stay inside the 512-byte pool: pos 500 with len 20 fails, because 20 >
        // 12. strnlen stops at the NUL, so the stored length, which counts the NUL, yields the
        // text without it.
        if (pos >= kPageSize || len > kPageSize - pos) return false;
        out.assign(pool + pos, strnlen(pool + pos, len));
        return true;
    };
    if (!expr(keyPos, keyLen, h.keyExpr)) return "key expression outside the header";
    if (!expr(forPos, forLen, h.forExpr)) return "FOR expression outside the header";
    return nullptr;
}

void EncodeCdxHeader(const CdxHeader& h, uint8_t* b) {
    std::memset(b, 0, kHeaderSize);
    bytes::PutLE32(b, h.root);
    bytes::PutLE32(b + 4, h.freeList);
    bytes::PutBE32(b + 8, h.counter);
    bytes::PutLE16(b + 12, h.keyLength);
    b[14] = h.options;
    b[15] = h.signature;
    bytes::PutLE16(b + 502, h.descending);
    // Capping each expression at 200 bytes keeps both in the pool: 200+1+200+1 = 402 ≤ 512. The
    // memset supplies both NULs.
    size_t keyLen = std::min<size_t>(h.keyExpr.size(), 200);
    size_t forLen = std::min<size_t>(h.forExpr.size(), 200);
    std::memcpy(b + kPageSize, h.keyExpr.data(), keyLen);
    std::memcpy(b + kPageSize + keyLen + 1, h.forExpr.data(), forLen);
    // For key "LAST" the FOR expression starts at 5. An empty FOR expression gets length 1, which
    // means none.
    bytes::PutLE16(b + 504, static_cast<uint16_t>(keyLen + 1));
    bytes::PutLE16(b + 506, static_cast<uint16_t>(forLen + 1));
    bytes::PutLE16(b + 508, 0);
    bytes::PutLE16(b + 510, static_cast<uint16_t>(keyLen + 1));
}

}  // namespace engine
