#include "engine/chunk_sorter.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {
constexpr size_t kPrefixBytes = 8;
constexpr int kDigitBits = 11;
}  // namespace

void ChunkScratch::sort(uint8_t* recs, size_t n, size_t width) {
    if (n == 0) return;
    const size_t prefixBytes = std::min(kPrefixBytes, width);
    items_.resize(n);
    scratch_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t p = 0;
        const uint8_t* r = recs + i * width;
        for (size_t b = 0; b < prefixBytes; ++b) p = (p << 8) | r[b];
        items_[i] = {p << (8 * (kPrefixBytes - prefixBytes)), i};
    }
    // Stable LSD radix sort on the prefix, from the lowest digit.
    size_t count[size_t(1) << kDigitBits];
    const uint64_t mask = (uint64_t(1) << kDigitBits) - 1;
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(std::begin(count), std::end(count), 0);
        for (size_t i = 0; i < n; ++i) ++count[(items_[i].prefix >> shift) & mask];
        if (count[(items_[0].prefix >> shift) & mask] == n) continue;  // one digit value
        size_t sum = 0;
        for (size_t& c : count) {
            size_t v = c;
            c = sum;
            sum += v;
        }
        for (size_t i = 0; i < n; ++i) scratch_[count[(items_[i].prefix >> shift) & mask]++] = items_[i];
        items_.swap(scratch_);
    }
    // Equal prefixes: order by the remaining bytes (record number included). The
    // stable passes left equal keys in arrival order, which is record order already.
    if (prefixBytes < width) {
        const size_t rest = width - prefixBytes;
        auto less = [&](const Item& a, const Item& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            return std::memcmp(recs + a.index * width + prefixBytes,
                               recs + b.index * width + prefixBytes, rest) < 0;
        };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && items_[j].prefix == items_[i].prefix) ++j;
            if (j - i > 1 && !std::is_sorted(items_.begin() + i, items_.begin() + j, less))
                std::sort(items_.begin() + i, items_.begin() + j, less);
            i = j;
        }
    }
    out_.resize(n * width);
    for (size_t i = 0; i < n; ++i) std::memcpy(&out_[i * width], recs + items_[i].index * width, width);
    std::memcpy(recs, out_.data(), n * width);
}

// The caller's thread reads and adds keys meanwhile; more than three sorting threads
// would wait for it.
unsigned ChunkSortPool::threadsHere() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
}

ChunkSortPool::ChunkSortPool(size_t width, unsigned threads) : width_(width) {
    try {
        for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { loop(); });
    } catch (...) {
        stopAll();
        throw;
    }
}

ChunkSortPool::~ChunkSortPool() { stopAll(); }

void ChunkSortPool::stopAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
}

void ChunkSortPool::submit(uint8_t* recs, size_t n) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(recs, n);
    }
    changed_.notify_all();
}

void ChunkSortPool::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || failure_; });
    if (failure_) std::rethrow_exception(failure_);
}

void ChunkSortPool::loop() {
    ChunkScratch scratch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        auto [recs, n] = queue_.front();
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        std::exception_ptr failed;
        try {
            scratch.sort(recs, n, width_);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        --busy_;
        if (failed) {
            failure_ = failed;
            queue_.clear();
        }
        changed_.notify_all();
    }
}

}  // namespace engine
