// Codec of a .cdx header: the compound header at offset 0 and each tag's header have
// this layout (1024 bytes, two pages; integers little-endian unless noted).
//
//   offset  size  meaning
//   0       4     offset of the root node
//   4       4     head of the free-page list (0 or -1: none)
//   8       4     change counter, BIG-endian
//   12      2     key length
//   14      1     options: 0x01 unique, 0x08 FOR, 0x20 compact, 0x40 compound, 0x80 structural
//   15      1     signature (1)
//   16      486   reserved (zeros)
//   502     2     0 ascending, 1 descending
//   504     2     FOR expression position in the pool
//   506     2     FOR expression length including NUL (1: none)
//   508     2     key expression position in the pool (0)
//   510     2     key expression length including NUL
//   512     512   expression pool: key expression NUL, FOR expression NUL
#pragma once

#include <cstdint>
#include <string>

namespace engine {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kNoPage = 0xFFFFFFFF;
constexpr uint16_t kMaxKeyLength = 240;
constexpr uint8_t kOptionCompact = 0x20;
constexpr uint8_t kOptionCompound = 0x40;
constexpr uint8_t kOptionsCompound = 0xE0;  // compact + compound + structural
constexpr uint8_t kOptionsTag = 0x60;       // compact + compound
constexpr uint16_t kTagNameLength = 10;     // key length of the tag directory

struct CdxHeader {
    uint32_t root = 0;
    uint32_t freeList = 0;
    uint32_t counter = 0;
    uint16_t keyLength = 0;
    uint8_t options = 0;
    uint8_t signature = 1;
    uint16_t descending = 0;
    std::string keyExpr;
    std::string forExpr;

    bool hasFreeList() const { return freeList != 0 && freeList != kNoPage; }
};

// Decodes 1024 bytes; returns nullptr, or what is wrong (a signature other than 1 and
// options without the compact flag included: we read compact indexes only).
const char* DecodeCdxHeader(const uint8_t* bytes, CdxHeader& out);

// Encodes into 1024 bytes (reserved bytes zero).
void EncodeCdxHeader(const CdxHeader& h, uint8_t* bytes);

}  // namespace engine
