#include "engine/round_sort.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/sorted_runs.h"

namespace engine {
namespace {

constexpr size_t kReadBytes = 128u << 10;    // one read of a thread
constexpr size_t kTaskRecords = RoundSort::kLeastRecords;  // a sorting task: neighbouring leading bytes
constexpr size_t kPieceRecords = 16u << 10;  // larger tasks are sorted in pieces and merged
constexpr size_t kBuckets = 1u << 16;        // by the first two key bytes

size_t bucketOf(const uint8_t* record) { return size_t(record[0]) << 8 | record[1]; }

}  // namespace

size_t RoundSort::bytesPerThread(size_t width) {
    return ChunkScratch::bytesFor(kPieceRecords, width) + kReadBytes + kBuckets * sizeof(uint32_t);
}

RoundSort::RoundSort(const DbfTable& table, const DbfField& field, ThreadStarter& starter)
    : table_(table),
      keyOffset_(field.offset),
      keyLength_(field.length),
      width_(field.length + 4u),
      starter_(starter) {}

RoundSort::~RoundSort() { stop(); }

void RoundSort::allocate(size_t records) {
    extracted_ = LargeBuffer(records * width_);
    sorted_ = LargeBuffer(records * width_);
}

void RoundSort::releaseSpare() {
    extracted_ = LargeBuffer();
    readBuffers_ = {};
    counts_ = {};
    scratch_ = {};
}

void RoundSort::stop() {
    nextTask_.store(tasks_.size());  // tasks not yet begun are left alone
    for (auto& t : sorters_) t.join();
    sorters_.clear();
}

// A large read failed: the records are read again one by one up to the one whose read
// fails, so that the failure is put on that record alone. Returns the records read.
uint32_t RoundSort::readEach(uint32_t first, uint32_t n, uint8_t* buf,
                             std::exception_ptr& failure) const {
    const size_t recordLength = table_.header().recordLength;
    for (uint32_t i = 0; i < n; ++i) {
        try {
            if (table_.readRecords(first + i, 1, buf + i * recordLength) == 0) return i;
        } catch (...) {
            failure = std::current_exception();
            return i;
        }
    }
    return n;
}

uint32_t RoundSort::read(uint32_t first, uint32_t count, unsigned threads,
                         std::exception_ptr& failure) {
    const size_t recordLength = table_.header().recordLength;
    const size_t perRead = std::max<size_t>(kReadBytes / recordLength, 1);
    first_ = first;
    if (counts_.size() < threads) counts_.resize(threads);
    if (readBuffers_.size() < threads) readBuffers_.resize(threads);
    std::vector<uint32_t> reached(threads);
    std::vector<std::exception_ptr> readFailures(threads);
    lo_.assign(threads + 1, 0);
    for (unsigned t = 0; t <= threads; ++t)
        lo_[t] = first + static_cast<uint32_t>(uint64_t(count) * t / threads);

    RunOnThreads(starter_, threads, [&](unsigned t) {
        std::vector<uint8_t>& buf = readBuffers_[t];
        buf.resize(perRead * recordLength);
        std::vector<uint32_t>& c = counts_[t];
        c.assign(kBuckets, 0);
        uint32_t r = lo_[t];
        while (r < lo_[t + 1]) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(perRead, lo_[t + 1] - r));
            uint32_t got;
            try {
                got = table_.readRecords(r, n, buf.data());
            } catch (...) {
                got = readEach(r, n, buf.data(), readFailures[t]);
            }
            const uint8_t* src = buf.data() + keyOffset_;
            uint8_t* dst = extracted_.data() + size_t(r - first) * width_;
            for (uint32_t i = 0; i < got; ++i, src += recordLength, dst += width_) {
                std::memcpy(dst, src, keyLength_);
                bytes::PutBE32(dst + keyLength_, r + i);
                ++c[bucketOf(dst)];
            }
            r += got;
            if (got < n) break;
        }
        reached[t] = r;
    });

    // The file shrank meanwhile, or a read failed: the round ends at the first record
    // not read (the slices are in record order), failed or not.
    uint32_t end = first + count;
    for (unsigned t = 0; t < threads; ++t) {
        if (reached[t] < lo_[t + 1]) {
            end = reached[t];
            failure = readFailures[t];
            break;
        }
    }
    if (end < first + count) {
        for (unsigned t = 0; t < threads; ++t) {
            lo_[t + 1] = std::clamp(lo_[t + 1], first, end);
            counts_[t].assign(kBuckets, 0);
            for (uint32_t r = lo_[t]; r < lo_[t + 1]; ++r)
                ++counts_[t][bucketOf(extracted_.data() + size_t(r - first) * width_)];
        }
    }
    records_ = end - first;
    return end;
}

void RoundSort::order(bool handOutWhileSorting) {
    const unsigned threads = static_cast<unsigned>(lo_.size() - 1);
    // Every (bucket, slice) its place; tasks of neighbouring buckets.
    tasks_.clear();
    size_t place = 0, taskStart = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
        for (unsigned t = 0; t < threads; ++t) {
            const uint32_t c = counts_[t][b];
            counts_[t][b] = static_cast<uint32_t>(place);
            place += c;
        }
        if (place - taskStart >= kTaskRecords || (b + 1 == kBuckets && place > taskStart)) {
            tasks_.emplace_back(taskStart, place);
            taskStart = place;
        }
    }

    // Each thread moves its pairs to their places.
    RunOnThreads(starter_, threads, [&](unsigned t) {
        std::vector<uint32_t>& at = counts_[t];
        const uint8_t* src = extracted_.data() + size_t(lo_[t] - first_) * width_;
        for (uint32_t r = lo_[t]; r < lo_[t + 1]; ++r, src += width_)
            std::memcpy(sorted_.data() + size_t(at[bucketOf(src)]++) * width_, src, width_);
    });

    // The tasks sorted by whichever thread is free.
    taskDone_ = std::make_unique<std::atomic<bool>[]>(tasks_.size());
    nextTask_.store(0, std::memory_order_relaxed);
    readyEnd_ = taskAt_ = 0;
    if (!handOutWhileSorting) {
        if (scratch_.size() < threads) scratch_.resize(threads);
        RunOnThreads(starter_, threads, [&](unsigned t) { sortTasks(scratch_[t]); });
        readyEnd_ = records_;
        return;
    }
    // No round follows: what the sorters do not use goes now, their scratch as they end.
    readBuffers_ = {};
    counts_ = {};
    scratch_ = {};
    for (unsigned t = 0; t < threads; ++t) {
        std::thread sorter;
        if (!TryStart(starter_, sorter, [this] {
                try {
                    ChunkScratch scratch;
                    sortTasks(scratch);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    sortFailure_ = std::current_exception();
                    changed_.notify_all();
                }
            }))
            break;
        sorters_.push_back(std::move(sorter));
    }
    if (sorters_.empty()) {  // no thread to be had: sorted here
        ChunkScratch scratch;
        sortTasks(scratch);
    }
}

void RoundSort::sortTasks(ChunkScratch& scratch) {
    for (size_t i; (i = nextTask_.fetch_add(1)) < tasks_.size();) {
        const auto [from, to] = tasks_[i];
        uint8_t* recs = sorted_.data() + from * width_;
        if (to - from <= kPieceRecords) {
            scratch.sort(recs, to - from, width_);
        } else {
            // A large stretch (one frequent key): sorted in pieces, merged through the
            // same stretch of the extraction buffer, which is free by now.
            std::vector<std::unique_ptr<SortedRun>> pieces;
            std::vector<SortedRun*> runs;
            for (size_t p = from; p < to; p += kPieceRecords) {
                const size_t n = std::min(kPieceRecords, to - p);
                scratch.sort(sorted_.data() + p * width_, n, width_);
                pieces.push_back(std::make_unique<SortedRun>());
                pieces.back()->mem = sorted_.data() + p * width_;
                pieces.back()->records = n;
                runs.push_back(pieces.back().get());
            }
            RunMerger merger(std::move(runs), width_);
            uint8_t* out = extracted_.data() + from * width_;
            for (const uint8_t* r; (r = merger.top()) != nullptr; merger.pop(), out += width_)
                std::memcpy(out, r, width_);
            std::memcpy(recs, extracted_.data() + from * width_, (to - from) * width_);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        taskDone_[i].store(true, std::memory_order_release);
        changed_.notify_all();
    }
}

size_t RoundSort::sortedBefore(size_t pos) {
    auto advance = [&] {
        while (taskAt_ < tasks_.size() && taskDone_[taskAt_].load(std::memory_order_acquire))
            readyEnd_ = tasks_[taskAt_++].second;
        return pos < readyEnd_;
    };
    if (advance()) return readyEnd_;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return advance() || sortFailure_; });
    if (pos >= readyEnd_) std::rethrow_exception(sortFailure_);
    return readyEnd_;
}

}  // namespace engine
