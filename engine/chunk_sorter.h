// Sorting chunks of fixed-width records in place, each small enough to stay in cache,
// and worker threads that sort chunks handed to them while the caller fills the next.
//
// A chunk is sorted by plain byte order of its records: each record gets an item (its
// first 8 bytes as a number, its place); the items are sorted by that number with a
// stable LSD radix sort, only runs of equal first bytes are compared further
// (duplicate keys are found in order already), and the records are put in that order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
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

class ChunkSortPool {
public:
    ChunkSortPool(size_t width, unsigned threads);
    ~ChunkSortPool();  // abandons what is still queued, waits for the chunks under way
    ChunkSortPool(const ChunkSortPool&) = delete;
    ChunkSortPool& operator=(const ChunkSortPool&) = delete;

    // How many threads a pool should have on this machine (at least 1).
    static unsigned threadsHere();

    // Queues the `n` records at `recs`: the caller leaves them alone until wait().
    void submit(uint8_t* recs, size_t n);
    // Returns when every queued chunk is sorted; rethrows a failure of the worker.
    void wait();

private:
    void loop();
    void stopAll();

    size_t width_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<uint8_t*, size_t>> queue_;
    unsigned busy_ = 0;  // threads sorting a chunk now
    bool stop_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;  // last: they start after everything they use
};

}  // namespace engine
