// The 12 bytes every .cdx tree node starts with (little-endian):
//   0  2  attributes: 0 interior, 1 interior root, 2 leaf, 3 leaf root
//   2  2  number of keys
//   4  4  left sibling on the same level (-1: none)
//   8  4  right sibling (-1: none)
#pragma once

#include <cstdint>

#include "engine/byte_order.h"

namespace engine {

constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;

struct NodeHeader {
    uint16_t attributes = 0;
    uint16_t count = 0;
    uint32_t left = 0xFFFFFFFF;
    uint32_t right = 0xFFFFFFFF;
    bool isLeaf() const { return (attributes & kAttrLeaf) != 0; }
};

inline NodeHeader DecodeNodeHeader(const uint8_t* page) {
    NodeHeader h;
    h.attributes = bytes::GetLE16(page);
    h.count = bytes::GetLE16(page + 2);
    h.left = bytes::GetLE32(page + 4);
    h.right = bytes::GetLE32(page + 8);
    return h;
}

inline void EncodeNodeHeader(const NodeHeader& h, uint8_t* page) {
    bytes::PutLE16(page, h.attributes);
    bytes::PutLE16(page + 2, h.count);
    bytes::PutLE32(page + 4, h.left);
    bytes::PutLE32(page + 8, h.right);
}

}  // namespace engine
