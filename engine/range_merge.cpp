/*
 * Cuts the final merge of sorted runs into key ranges, merges them on worker threads and hands the
 * results to the caller strictly in range order. The constructor sorts sampled records to pick
 * splitters, then starts the workers. Each worker claims the next range number atomically, waits
 * until its ring slot is free, merges into it and publishes it under the mutex. take() releases
 * the slot it returned before, then waits for the slot of the next range. A worker's exception is
 * kept once and rethrown by take() only when the range it needs never arrives.
 */
#include "engine/range_merge.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {
constexpr size_t kSamplesPerRange = 32;  // ranges of about this many blocks
}  // namespace

struct RangeMerge::Reader {
    std::vector<SortedRun> cursors;
    std::vector<std::vector<uint8_t>> spans;  // the blocks of each file run in the range
    std::vector<SortedRun*> live;
};

RangeMerge::RangeMerge(std::vector<const PackedRun*> files, const uint8_t* mem,
                       size_t memRecords, size_t width, unsigned threads, ThreadStarter& starter)
    : files_(std::move(files)), mem_(mem), memRecords_(mem ? memRecords : 0), width_(width) {
    std::vector<const uint8_t*> samples;
    for (const PackedRun* f : files_)
        for (size_t b = 0; b < f->blockAt.size(); ++b) samples.push_back(f->blockFirst.data() + b * width_);
    for (size_t r = 0; r < memRecords_; r += kPackedBlockRecords) samples.push_back(mem_ + r * width_);
    std::sort(samples.begin(), samples.end(),
              [&](const uint8_t* a, const uint8_t* b) { return RecordLess(a, b, width_); });
    // Every 32nd sorted sample, starting at index 32, becomes a splitter: 100 samples give
    // splitters at 32, 64 and 96, so ranges_ is 4. Fewer than 33 samples give a single range.
    for (size_t s = kSamplesPerRange; s < samples.size(); s += kSamplesPerRange)
        splitters_.insert(splitters_.end(), samples[s], samples[s] + width_);
    ranges_ = splitters_.size() / width_ + 1;

    // At least one worker is tried, and never more than there are ranges.
    const unsigned workers = static_cast<unsigned>(std::clamp<size_t>(threads, 1, ranges_));
    slots_.resize(workers + 2);
    threads_.reserve(workers);
    for (unsigned t = 0; t < workers; ++t) {
        std::thread worker;
        // A thread that cannot be started ends the startup; the workers already running take all
        // the ranges between them.
        if (!TryStart(starter, worker, [this] { work(); })) break;
        threads_.push_back(std::move(worker));
    }
    // With no worker at all, take() merges each range on the calling thread through takeHere().
    if (threads_.empty()) callerReader_ = std::make_unique<Reader>();
}

RangeMerge::~RangeMerge() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Wakes workers waiting for a free slot. A worker inside mergeRange finishes that range
        // and sees the flag at its next wait.
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
}

const uint8_t* RangeMerge::take(size_t& records) {
    if (callerReader_) return takeHere(records);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Each call first releases the range returned by the previous call, so workers may refill
        // that slot.
        if (released_ < taken_) {  // the caller is done with the block handed out before
            released_ = taken_;
            changed_.notify_all();
        }
        if (taken_ == ranges_) {
            records = 0;
            return nullptr;
        }
        Slot& slot = slots_[taken_ % slots_.size()];
        // A failure wakes the wait, but a slot already holding this range is still handed out;
        // only a range that never came rethrows.
        changed_.wait(lock, [&] { return slot.range == taken_ || failure_; });
        if (slot.range != taken_) std::rethrow_exception(failure_);
        ++taken_;
        // An empty range hands out nothing, and the loop goes on to the next range.
        if (slot.records > 0) {
            records = slot.records;
            return slot.data.data();
        }
    }
}

// The next range merged on the calling thread, into the first slot.
const uint8_t* RangeMerge::takeHere(size_t& records) {
    Slot& slot = slots_[0];
    while (taken_ < ranges_) {
        slot.records = mergeRange(taken_++, *callerReader_, slot.data);
        if (slot.records > 0) {
            records = slot.records;
            return slot.data.data();
        }
    }
    records = 0;
    return nullptr;
}

void RangeMerge::work() {
    Reader reader;
    try {
        for (;;) {
            // Ranges are claimed in increasing order across all workers.
            const size_t i = nextRange_.fetch_add(1);
            if (i >= ranges_) return;
            Slot& slot = slots_[i % slots_.size()];
            {
                // The slot is free once the caller has moved past the range a ring before.
                std::unique_lock<std::mutex> lock(mutex_);
                // With 4 slots and released_ at 2, ranges up to 5 may be written, while range 6
                // waits until the caller has released range 2, which holds its slot.
                changed_.wait(lock, [&] { return i < released_ + slots_.size() || stop_; });
                if (stop_) return;
            }
            // The merge runs without the lock; take() reads the slot only after its range is set
            // under the lock.
            const size_t n = mergeRange(i, reader, slot.data);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.records = n;
                slot.range = i;
            }
            changed_.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only the first failure is kept. This worker stops, so the range it claimed never
            // appears, and take() rethrows when it reaches that range.
            if (!failure_) failure_ = std::current_exception();
        }
        changed_.notify_all();
    }
}

// Merges the records of range `range` into `out`; returns how many there are.
size_t RangeMerge::mergeRange(size_t range, Reader& reader, std::vector<uint8_t>& out) const {
    // Range r holds the records from splitter r-1 up to, but not including, splitter r. The first
    // range has no lower bound and the last has no upper bound.
    const uint8_t* lo = range > 0 ? splitter(range - 1) : nullptr;
    const uint8_t* hi = range + 1 < ranges_ ? splitter(range) : nullptr;
    auto less = [&](const uint8_t* a, const uint8_t* b) { return RecordLess(a, b, width_); };
    reader.cursors.resize(files_.size() + 1);
    reader.spans.resize(files_.size());
    reader.live.clear();
    size_t most = 0;  // records the range can hold at most

    for (size_t j = 0; j < files_.size(); ++j) {
        const PackedRun& f = *files_[j];
        const size_t blocks = f.blockAt.size();
        // The block a record at `lo` would be in, to the first block from `hi` on.
        auto firstOf = [&](size_t b) { return f.blockFirst.data() + b * width_; };
        size_t from = 0, to = blocks;
        if (lo) {
            size_t a = 0, z = blocks;  // the first block whose first record is past `lo`
            while (a < z) {
                const size_t m = (a + z) / 2;
                if (less(lo, firstOf(m))) z = m; else a = m + 1;
            }
            // lo may lie inside the block before the first one starting past it. With blocks
            // starting at 10, 20 and 30 and lo at 25, a is 2 and reading starts at block 1.
            from = a > 0 ? a - 1 : 0;
        }
        if (hi) {
            size_t a = from, z = blocks;  // the first block whose first record is `hi` or past
            while (a < z) {
                const size_t m = (a + z) / 2;
                if (less(firstOf(m), hi)) a = m + 1; else z = m;
            }
            // Blocks from here on start at hi or beyond, so they hold nothing of this range.
            to = a;
        }
        if (from >= to) continue;
        // File offsets of the blocks to read; the last block of the file ends at packedBytes.
        const uint64_t begin = f.blockAt[from], end = to < blocks ? f.blockAt[to] : f.packedBytes;
        std::vector<uint8_t>& span = reader.spans[j];
        span.resize(static_cast<size_t>(end - begin));
        f.file.readExact(span.data(), span.size(), begin);
        SortedRun& c = reader.cursors[j];
        c = SortedRun();
        c.file = &f.file;
        c.packed = span.data();
        c.packedEnd = span.data() + span.size();
        bool any = c.refill(width_);
        while (any && lo && less(c.current(width_), lo)) any = c.advance(width_);
        if (any) reader.live.push_back(&c);
        // An upper bound counted from whole blocks, used to size the output.
        most += (to - from) * kPackedBlockRecords;
    }
    if (memRecords_ > 0) {
        auto position = [&](const uint8_t* key) {  // the first record not below `key`
            size_t a = 0, z = memRecords_;
            while (a < z) {
                const size_t m = (a + z) / 2;
                if (less(mem_ + m * width_, key)) a = m + 1; else z = m;
            }
            return a;
        };
        const size_t from = lo ? position(lo) : 0, to = hi ? position(hi) : memRecords_;
        if (from < to) {
            SortedRun& c = reader.cursors[files_.size()];
            c = SortedRun();
            c.mem = mem_ + from * width_;
            c.records = to - from;
            reader.live.push_back(&c);
            most += to - from;
        }
    }

    // The output buffer only grows, so a slot's buffer is reused from range to range.
    if (out.size() < most * width_) out.resize(most * width_);
    RunMerger merger(reader.live, width_);
    size_t n = 0;
    // The merge stops at the first record at or past hi; the rest of the last block read belongs
    // to the next range.
    for (const uint8_t* r; (r = merger.top()) != nullptr && (!hi || less(r, hi)); merger.pop(), ++n)
        std::memcpy(out.data() + n * width_, r, width_);
    return n;
}

}  // namespace engine
