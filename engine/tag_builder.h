// Turns keys in tag order into a tag's tree: full leaves from left to right, and above
// them interior levels built bottom-up as the nodes below complete. Each level's nodes
// are linked to their siblings. The pages come from a PageAllocator (free pages of the
// file first, then new ones at its end) and go out through a PageSink, which gathers
// neighbouring pages into large writes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/cdx_interior.h"
#include "engine/cdx_leaf.h"

namespace engine {

class PageAllocator {
public:
    virtual ~PageAllocator() = default;
    virtual uint32_t allocate() = 0;  // offset of a page nobody uses
};

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void write(uint32_t offset, const uint8_t* page) = 0;
};

class TagBuilder {
public:
    // `maxRecno` bounds the record numbers that will be added (it sets the leaf widths).
    TagBuilder(uint16_t keyLength, uint32_t maxRecno, PageAllocator& pages, PageSink& sink);
    // Keys must come in tag order: ascending bytes, equal keys by record number.
    void add(const uint8_t* key, uint32_t recno);
    // Writes what is pending and returns the root's offset.
    uint32_t finish();

    // Leaves written and the sum of their free bytes (leaf fill figures).
    uint64_t leafCount() const { return leafCount_; }
    uint64_t leafFreeBytes() const { return leafFree_; }

private:
    struct Level {
        explicit Level(uint16_t keyLength) : node(keyLength) {}
        InteriorEncoder node;
        uint32_t offset = 0;
        uint32_t left = 0xFFFFFFFF;
        uint64_t written = 0;
    };
    void push(size_t level, const uint8_t* key, uint32_t recno, uint32_t child);
    void writeLeaf(uint16_t attributes, uint32_t right);

    uint16_t keyLength_;
    PageAllocator& pages_;
    PageSink& sink_;
    LeafEncoder leaf_;
    uint32_t leafOffset_;
    uint32_t leafLeft_ = 0xFFFFFFFF;
    std::vector<std::unique_ptr<Level>> levels_;
    std::vector<uint8_t> carry_;
    uint64_t leafCount_ = 0;
    uint64_t leafFree_ = 0;
};

}  // namespace engine
