// Codec of a .cdx leaf node (512 bytes, compressed keys).
//
//   offset  size  meaning
//   0       12    node header (cdx_node.h): attributes 2 (3 when root), count, siblings
//   12      2     free bytes left in the node
//   14      4     record-number mask
//   18      1     duplicate-count mask
//   19      1     trailing-count mask
//   20      1     bits of the record number
//   21      1     bits of the duplicate count
//   22      1     bits of the trailing count
//   23      1     bytes of one entry
//   24      ...   entries, each a little-endian integer of "bytes of one entry" bytes:
//                 record number (lowest bits), duplicate count, trailing count above
//   ...     ...   key bytes packed from the end of the node backwards: the first key's
//                 stored bytes end at 512, the next key's end where those begin
//
// A key is rebuilt as: its first `dup` bytes from the previous key of the node, then
// its stored bytes, then `trail` blanks. free = 488 - count * entry bytes - stored bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cdx_node.h"

namespace engine {

constexpr uint32_t kLeafDataStart = 24;

struct LeafLayout {
    uint8_t recBits = 0;
    uint8_t dupBits = 0;
    uint8_t trailBits = 0;
    uint8_t entryBytes = 0;
};

// Widths that hold `maxRecno` and counts up to `keyLength`.
LeafLayout ChooseLeafLayout(uint32_t maxRecno, uint16_t keyLength);

// Decodes a leaf: `keys` gets count * keyLength bytes, `recnos` count numbers.
// Returns nullptr, or what is wrong with the page.
const char* DecodeLeaf(const uint8_t* page, uint16_t keyLength, NodeHeader& header,
                       std::vector<uint8_t>& keys, std::vector<uint32_t>& recnos);

// Fills one leaf page key by key, compressing against the previous key.
class LeafEncoder {
public:
    LeafEncoder(uint16_t keyLength, LeafLayout layout);
    void reset();
    // Adds the key unless it does not fit; the page is unchanged then.
    bool add(const uint8_t* key, uint32_t recno);
    uint16_t count() const { return count_; }
    const uint8_t* lastKey() const { return prev_.data(); }
    uint32_t lastRecno() const { return lastRecno_; }
    uint32_t freeBytes() const { return free_; }
    // Writes the node header and layout bytes; the page is complete afterwards.
    const uint8_t* finish(uint16_t attributes, uint32_t left, uint32_t right);

private:
    uint16_t keyLength_;
    LeafLayout layout_;
    uint8_t page_[512];
    std::vector<uint8_t> prev_;
    uint32_t prevTrail_ = 0;
    uint32_t lastRecno_ = 0;
    uint16_t count_ = 0;
    uint32_t free_ = 0;
    uint32_t keyEnd_ = 0;
};

}  // namespace engine
