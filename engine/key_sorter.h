// Sorting (key, record number) pairs into tag order within a memory budget.
//
// Each pair is stored as one fixed-width record: the key bytes followed by the record
// number big-endian, so plain byte order of the records is tag order (equal keys by
// record number) and every record is distinct.
//
// Records gather in one buffer, whose pages another thread maps in ahead of the
// writer. The buffer is sorted in cache-sized chunks (chunk_sorter.h): once more than
// one chunk has come, each full chunk goes to worker threads that sort it while the
// caller adds the next; their working memory counts against the budget. The sorted
// chunks are then merged: straight to the caller when everything fit in the budget,
// otherwise into an unnamed temporary file as one sorted run each time the buffer is
// full, the runs being merged at the end. Memory stays near the budget whatever the
// number of pairs. The threads only ever touch the buffer; nothing of the caller's
// runs on them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/chunk_sorter.h"
#include "engine/file_layer.h"
#include "engine/large_buffer.h"
#include "engine/sorted_runs.h"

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
        if (used_ == mark_) reachMark();
        uint8_t* r = records_.data() + used_ * width_;
        std::memcpy(r, key, keyLength_);
        bytes::PutBE32(r + keyLength_, recno);
        ++used_;
    }
    // Ends the input; afterwards next() yields the pairs in order.
    void finish();
    // The key stays valid until the next call.
    bool next(const uint8_t*& key, uint32_t& recno) {
        if (!merger_) return false;
        return nextRecord(key, recno);
    }

    uint64_t runCount() const { return fileRuns_.size(); }

private:
    void reachMark();  // a chunk is full: queue it; the buffer is full: grow or spill
    void makeRoom();   // grows the buffer up to the budget, then spills a run
    void sortChunks();
    void spill();
    bool nextRecord(const uint8_t*& key, uint32_t& recno);

    uint16_t keyLength_;
    size_t width_;
    std::string tempFolder_;
    LargeBuffer records_;
    size_t capacity_;   // records the budget allows
    size_t expected_;
    size_t slots_ = 0;  // records the buffer holds now
    size_t used_ = 0;
    size_t mark_ = 0;    // add() stops here: the end of the current chunk or buffer
    size_t queued_ = 0;  // records handed to the sorting threads (or sorted here)
    unsigned threads_;                      // sorting threads, once more than one chunk came
    std::unique_ptr<ChunkSortPool> pool_;   // after records_: it stops before the buffer goes
    std::vector<std::unique_ptr<SortedRun>> fileRuns_;
    std::vector<std::unique_ptr<SortedRun>> memoryRuns_;
    std::unique_ptr<RunMerger> merger_;
    bool popDue_ = false;  // the record handed out last is still the merger's top
};

}  // namespace engine
