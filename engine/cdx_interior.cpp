/*
 * Encodes and decodes interior nodes. DecodeInterior copies a page's fixed-width entries into
 * parallel key, record-number and child vectors. InteriorEncoder appends entries to a zeroed page
 * until it is full, then finish stamps the node header over the page's first 12 bytes.
 */
#include "engine/cdx_interior.h"

#include <cstring>

#include "engine/cdx_header.h"

namespace engine {

uint32_t InteriorCapacity(uint16_t keyLength) {
    // Each entry is the key plus two 4-byte numbers, so 10-byte keys give (512 - 12) / 18 = 27
    // entries.
    return (kPageSize - kInteriorDataStart) / (uint32_t(keyLength) + 8);
}

const char* DecodeInterior(const uint8_t* page, uint16_t keyLength, NodeHeader& h,
                           std::vector<uint8_t>& keys, std::vector<uint32_t>& recnos,
                           std::vector<uint32_t>& children) {
    h = DecodeNodeHeader(page);
    if (h.isLeaf()) return "not an interior node";
    if (h.count == 0) return "interior node without keys";
    // A count above capacity would read past the 512-byte page, so it is refused before any entry
    // is copied.
    if (h.count > InteriorCapacity(keyLength)) return "too many keys for an interior node";
    keys.resize(size_t(h.count) * keyLength);
    recnos.resize(h.count);
    children.resize(h.count);
    const uint8_t* e = page + kInteriorDataStart;
    for (uint32_t i = 0; i < h.count; ++i, e += keyLength + 8) {
        std::memcpy(keys.data() + size_t(i) * keyLength, e, keyLength);
        recnos[i] = bytes::GetBE32(e + keyLength);
        children[i] = bytes::GetBE32(e + keyLength + 4);
    }
    return nullptr;
}

InteriorEncoder::InteriorEncoder(uint16_t keyLength)
    : keyLength_(keyLength), capacity_(InteriorCapacity(keyLength)) {
    reset();
}

void InteriorEncoder::reset() {
    std::memset(page_, 0, sizeof page_);
    count_ = 0;
}

bool InteriorEncoder::add(const uint8_t* key, uint32_t recno, uint32_t child) {
    if (count_ >= capacity_) return false;
    uint8_t* e = page_ + kInteriorDataStart + count_ * (keyLength_ + 8u);
    std::memcpy(e, key, keyLength_);
    bytes::PutBE32(e + keyLength_, recno);
    bytes::PutBE32(e + keyLength_ + 4, child);
    lastRecno_ = recno;
    ++count_;
    return true;
}

const uint8_t* InteriorEncoder::lastKey() const {
    // Needs at least one added entry; with count_ 0 the offset falls below the data start.
    return page_ + kInteriorDataStart + (count_ - 1) * (keyLength_ + 8u);
}

const uint8_t* InteriorEncoder::finish(uint16_t attributes, uint32_t left, uint32_t right) {
    EncodeNodeHeader(NodeHeader{attributes, count_, left, right}, page_);
    return page_;
}

}  // namespace engine
