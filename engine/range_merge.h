// The final merge of a table sort's runs, on several threads, handed out in order.
//
// The key space is cut at records sampled from every run (the first record of each
// packed block, every kPackedBlockRecords-th record of the run in memory) into ranges
// of a few tens of thousands of records. Worker threads take the ranges in order; each
// finds where every run enters the range (the block index, then a short walk), reads
// just those blocks, merges them into one of a fixed ring of output slots, and waits
// when the caller is a ring behind. Every record (key, then record number) is distinct,
// so the ranges split equal keys exactly and the output is the one merge order.
//
// Memory: the ring of slots and each worker's read buffers, bounded by the range size
// and the number of runs. The threads end in the destructor; nothing of the caller
// runs on them. Where no worker can be started, the caller merges each range as it
// takes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/sorted_runs.h"
#include "engine/thread_start.h"

namespace engine {

class RangeMerge {
public:
    // `mem`: a sorted run of `memRecords` records in memory, or none. The runs stay
    // until this is destroyed.
    RangeMerge(std::vector<const PackedRun*> files, const uint8_t* mem, size_t memRecords,
               size_t width, unsigned threads, ThreadStarter& starter);
    ~RangeMerge();
    RangeMerge(const RangeMerge&) = delete;
    RangeMerge& operator=(const RangeMerge&) = delete;

    // The next records in order and their number (0 at the end); the block handed out
    // before goes back to the workers. Rethrows a worker's failure that kept the next
    // records from coming.
    const uint8_t* take(size_t& records);

private:
    struct Slot {
        std::vector<uint8_t> data;
        size_t records = 0;
        size_t range = SIZE_MAX;  // the range it holds
    };
    struct Reader;  // a worker's cursors and read buffers

    void work();
    const uint8_t* takeHere(size_t& records);
    size_t mergeRange(size_t range, Reader& reader, std::vector<uint8_t>& out) const;
    const uint8_t* splitter(size_t i) const { return splitters_.data() + i * width_; }

    std::vector<const PackedRun*> files_;
    const uint8_t* mem_;
    size_t memRecords_;
    size_t width_;
    std::vector<uint8_t> splitters_;  // ranges - 1 records: range i ends before splitter i
    size_t ranges_ = 0;
    std::vector<Slot> slots_;

    std::atomic<size_t> nextRange_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t released_ = 0;  // ranges below this are done with by the caller
    size_t taken_ = 0;     // ranges below this were handed out
    bool stop_ = false;
    std::exception_ptr failure_;
    std::unique_ptr<Reader> callerReader_;  // when no worker could be started
    std::vector<std::thread> threads_;  // last: they start after everything they use
};

}  // namespace engine
