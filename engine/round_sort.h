// One round of the table sort: a stretch of records read on several threads, each
// record's (key, record number) pair copied out once, and put into tag order without a
// merge.
//
// read(): each thread reads its own slice of the round with large reads into a buffer
// it keeps, copies each record's pair into the extraction buffer and counts the pairs
// by their first two key bytes. order(): the counts give every (slice, leading bytes)
// its place, so each thread moves its pairs straight to where they belong in the sorted
// buffer (record order is kept among equal leading bytes); tasks of neighbouring
// leading bytes are then sorted in cache by whichever thread is free. A pair is one
// fixed-width record: the key bytes, then the record number big-endian, so plain byte
// order is tag order (equal keys by record number).
//
// Threads: read() and order() end their threads before they return, except an order()
// that hands out while it sorts: its sorter threads go on with the tasks while the
// caller takes the records sorted so far (sortedBefore()); they end when the tasks are
// done, or in stop(), which leaves the tasks not yet begun. Until then they write the
// sorted buffer and sort a large task through the same stretch of the extraction
// buffer: the caller reads only the pairs sorted so far, and neither buffer may be
// written, swapped or freed before stop(). Between rounds the caller may lend the
// extraction buffer (spare()) and swap the two.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/chunk_sorter.h"
#include "engine/dbf_table.h"
#include "engine/large_buffer.h"
#include "engine/thread_start.h"

namespace engine {

class RoundSort {
public:
    // Fewer records than this make no round (a packed block of a run always fits).
    static constexpr size_t kLeastRecords = 8u << 10;
    // Memory a thread holds besides the two buffers, for pairs of `width` bytes.
    static size_t bytesPerThread(size_t width);

    RoundSort(const DbfTable& table, const DbfField& field, ThreadStarter& starter);
    ~RoundSort();  // stop()
    RoundSort(const RoundSort&) = delete;
    RoundSort& operator=(const RoundSort&) = delete;

    size_t width() const { return width_; }
    // The two buffers for rounds of up to `records` records.
    void allocate(size_t records);

    // Reads records `first` to `first` + `count` - 1 on `threads` threads into pairs;
    // returns the record after the last one read: short when the file ends sooner, or
    // when a read failed (`failure`: the first record it lost).
    uint32_t read(uint32_t first, uint32_t count, unsigned threads, std::exception_ptr& failure);
    // Puts the pairs read into tag order. `handOutWhileSorting` (a round no other
    // follows): returns once the pairs are placed, its sorter threads going on (see
    // sortedBefore).
    void order(bool handOutWhileSorting);

    size_t records() const { return records_; }  // of the round
    const uint8_t* sorted() const { return sorted_.data(); }
    // Waits till pair `pos` is sorted; returns how many pairs are, from the first.
    // Rethrows a sorter's failure that keeps `pos` unsorted.
    size_t sortedBefore(size_t pos);
    // Ends the sorter threads, leaving the tasks not yet begun.
    void stop();

    // The extraction buffer, free between rounds.
    LargeBuffer& spare() { return extracted_; }
    void swapBuffers() { std::swap(extracted_, sorted_); }
    // No round follows and the sorted round is whole: the extraction buffer and the
    // threads' working memory go.
    void releaseSpare();

private:
    uint32_t readEach(uint32_t first, uint32_t n, uint8_t* buf, std::exception_ptr& failure) const;
    void sortTasks(ChunkScratch& scratch);

    const DbfTable& table_;
    uint16_t keyOffset_;
    uint16_t keyLength_;
    size_t width_;
    ThreadStarter& starter_;
    LargeBuffer extracted_, sorted_;  // the round: in record order, then in tag order
    // Kept from round to round: each slice's reads and counts, each thread's scratch
    // (the sorters of a round handed out while sorted have their own).
    std::vector<std::vector<uint8_t>> readBuffers_;
    std::vector<std::vector<uint32_t>> counts_;  // by leading bytes; then their places
    std::vector<ChunkScratch> scratch_;

    // The round: slice t holds records lo_[t] to lo_[t + 1] - 1.
    uint32_t first_ = 0;
    size_t records_ = 0;
    std::vector<uint32_t> lo_;
    std::vector<std::pair<size_t, size_t>> tasks_;  // sorting tasks: pairs from, to
    // Handing out while sorting: each task's done flag is set by its sorter; the caller
    // moves past the done tasks in order (taskAt_, readyEnd_ are the caller's).
    std::unique_ptr<std::atomic<bool>[]> taskDone_;
    std::atomic<size_t> nextTask_{0};
    size_t taskAt_ = 0;    // the first task not known to be done
    size_t readyEnd_ = 0;  // pairs before this are sorted
    std::mutex mutex_;     // guards sortFailure_; the done flags are announced under it
    std::condition_variable changed_;
    std::exception_ptr sortFailure_;
    std::vector<std::thread> sorters_;
};

}  // namespace engine
