// Sorting a chunk of fixed-width records in place, small enough to stay in cache.
//
// A chunk is sorted by plain byte order of its records: each record gets an item (its
// first 8 bytes as a number, its place); the items are sorted by that number with a
// stable LSD radix sort, only runs of equal first bytes are compared further
// (duplicate keys are found in order already), and the records are put in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Sorts one chunk at a time; keeps its working memory for the next chunk.
class ChunkScratch {
public:
    void sort(uint8_t* recs, size_t n, size_t width);
    // The most memory sorting `n` records of `width` bytes holds.
    static size_t bytesFor(size_t n, size_t width) { return n * (2 * sizeof(Item) + width); }

private:
    struct Item {
        uint64_t prefix;
        uint64_t index;
    };
    std::vector<Item> items_, scratch_;
    std::vector<uint8_t> out_;
};

}  // namespace engine
