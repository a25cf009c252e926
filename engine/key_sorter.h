// Sorting (key, record number) pairs into tag order within a memory budget.
//
// Each pair is stored as one fixed-width record: the key bytes followed by the record
// number big-endian, so plain byte order of the records is tag order (equal keys by
// record number) and every record is distinct.
//
// Records gather in one buffer. It is sorted in cache-sized chunks: each record of a
// chunk gets an item (its first 8 bytes as a number, its place); the items are sorted
// by that number with a stable LSD radix sort, only runs of equal first bytes are
// compared further (duplicate keys are found in order already), and the chunk's
// records are put in that order. The sorted chunks are then merged: straight to the
// caller when everything fit in the budget, otherwise into an unnamed temporary file
// as one sorted run each time the buffer is full, the runs being merged at the end.
// Memory stays near the budget whatever the number of pairs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/file_layer.h"
#include "engine/large_buffer.h"

namespace engine {

class KeySorter {
public:
    // `expected`: how many pairs will probably come (sizes the first buffer).
    KeySorter(uint16_t keyLength, size_t memoryBudget, std::string tempFolder,
              size_t expected = 0);
    ~KeySorter();
    KeySorter(const KeySorter&) = delete;
    KeySorter& operator=(const KeySorter&) = delete;

    void add(const uint8_t* key, uint32_t recno) {
        if (used_ == slots_) makeRoom();
        uint8_t* r = records_.data() + used_ * width_;
        std::memcpy(r, key, keyLength_);
        bytes::PutBE32(r + keyLength_, recno);
        ++used_;
    }
    // Ends the input; afterwards next() yields the pairs in order.
    void finish();
    // The key stays valid until the next call.
    bool next(const uint8_t*& key, uint32_t& recno);

    uint64_t runCount() const { return fileRuns_.size(); }

private:
    struct Run;
    class Merger;
    void makeRoom();  // grows the buffer up to the budget, then spills a run
    void sortChunks();
    void spill();

    uint16_t keyLength_;
    size_t width_;
    std::string tempFolder_;
    LargeBuffer records_;
    size_t capacity_;   // records the budget allows
    size_t expected_;
    size_t slots_ = 0;  // records the buffer holds now
    size_t used_ = 0;
    std::vector<std::unique_ptr<Run>> fileRuns_;
    std::vector<std::unique_ptr<Run>> memoryRuns_;
    std::unique_ptr<Merger> merger_;
    std::vector<uint8_t> current_;
};

}  // namespace engine
