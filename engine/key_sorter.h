// Sorting (key, record number) pairs into tag order within a memory budget.
//
// Each pair is stored as one fixed-width record: the key bytes followed by the record
// number big-endian, so plain byte order of the records is tag order (equal keys by
// record number) and every record is distinct. Records gather in one buffer; a full
// buffer is sorted (in-place MSD radix sort) and written to an unnamed temporary file
// as a sorted run; at the end the runs are merged. Memory stays near the budget
// whatever the number of pairs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/file_layer.h"

namespace engine {

// Sorts `n` records of `width` bytes each in place, by their bytes.
void SortRecords(uint8_t* data, size_t n, size_t width);

class KeySorter {
public:
    KeySorter(uint16_t keyLength, size_t memoryBudget, std::string tempFolder);
    ~KeySorter();

    void add(const uint8_t* key, uint32_t recno) {
        if (used_ == slots_) makeRoom();
        uint8_t* r = buffer_.data() + used_ * width_;
        std::memcpy(r, key, keyLength_);
        bytes::PutBE32(r + keyLength_, recno);
        ++used_;
    }
    // Ends the input; afterwards next() yields the pairs in order.
    void finish();
    bool next(const uint8_t*& key, uint32_t& recno);

    uint64_t runCount() const { return runs_.size(); }

private:
    struct Run;
    void makeRoom();  // grows the buffer up to the budget, then spills a run
    void spill();
    bool nextMerged(const uint8_t*& record);

    uint16_t keyLength_;
    size_t width_;
    std::string tempFolder_;
    std::vector<uint8_t> buffer_;
    size_t capacity_;   // records the budget allows
    size_t slots_ = 0;  // records the buffer holds now
    std::vector<uint8_t> mergedRecord_;
    size_t used_ = 0;
    size_t readPos_ = 0;
    std::vector<std::unique_ptr<Run>> runs_;
    std::vector<Run*> heap_;
    bool merging_ = false;
};

}  // namespace engine
