// Codec of a .cdx interior node (512 bytes).
//
//   offset  size          meaning
//   0       12            node header (cdx_node.h): attributes 0 (1 when root), count, siblings
//   12      n * (k + 8)   entries: key (k bytes, blank-padded), record number (4 bytes
//                         BIG-endian), child node offset (4 bytes BIG-endian)
//
// Each entry carries the greatest key of its child's subtree with that key's record
// number, so a search descends into the first entry not below the key sought.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cdx_node.h"

namespace engine {

constexpr uint32_t kInteriorDataStart = 12;

// How many entries fit in one interior node for keys of `keyLength` bytes.
uint32_t InteriorCapacity(uint16_t keyLength);

// Decodes an interior node. Returns nullptr, or what is wrong with the page.
const char* DecodeInterior(const uint8_t* page, uint16_t keyLength, NodeHeader& header,
                           std::vector<uint8_t>& keys, std::vector<uint32_t>& recnos,
                           std::vector<uint32_t>& children);

class InteriorEncoder {
public:
    explicit InteriorEncoder(uint16_t keyLength);
    void reset();
    bool add(const uint8_t* key, uint32_t recno, uint32_t child);  // false when full
    uint16_t count() const { return count_; }
    const uint8_t* lastKey() const;
    uint32_t lastRecno() const { return lastRecno_; }
    const uint8_t* finish(uint16_t attributes, uint32_t left, uint32_t right);

private:
    uint16_t keyLength_;
    uint32_t capacity_;
    uint8_t page_[512];
    uint16_t count_ = 0;
    uint32_t lastRecno_ = 0;
};

}  // namespace engine
