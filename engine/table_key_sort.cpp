#include "engine/table_key_sort.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/byte_order.h"
#include "engine/chunk_sorter.h"
#include "engine/failure.h"

namespace engine {
namespace {

constexpr size_t kReadBytes = 128u << 10;   // one read of a thread
constexpr size_t kTaskRecords = 8u << 10;   // a sorting task: neighbouring leading bytes
constexpr size_t kPieceRecords = 16u << 10; // larger tasks are sorted in pieces and merged
constexpr size_t kBuckets = 1u << 16;       // by the first two key bytes
constexpr uint32_t kFirstStretchRecords = 8u << 10;  // handed out before the first round
constexpr size_t kFirstStretchReadBytes = 64u << 10;
constexpr uint64_t kRecordsPerThread = 32u << 10;  // fewer are not worth a thread
constexpr unsigned kMaxThreads = 8;  // the memory budget sets aside room for this many

size_t bucketOf(const uint8_t* record) { return size_t(record[0]) << 8 | record[1]; }

// Runs work(0..n-1) with work(0) on the calling thread, the rest on threads of their
// own that end before this returns; rethrows the first failure.
template <class Work>
void onThreads(unsigned n, const Work& work) {
    std::vector<std::exception_ptr> failures(n);
    std::vector<std::thread> threads;
    auto guarded = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    try {
        for (unsigned t = 1; t < n; ++t) threads.emplace_back(guarded, t);
    } catch (...) {
        for (auto& th : threads) th.join();
        throw;
    }
    guarded(0);
    for (auto& th : threads) th.join();
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

}  // namespace

unsigned TableKeySort::threadsFor(uint64_t records) {
    unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<unsigned>(
        std::clamp<uint64_t>(records / kRecordsPerThread, 1, std::min(cores, kMaxThreads)));
}

TableKeySort::TableKeySort(const DbfTable& table, const DbfField& field, size_t memoryBudget,
                           std::string tempFolder)
    : table_(table),
      keyOffset_(field.offset),
      keyLength_(field.length),
      width_(field.length + 4u),
      tempFolder_(std::move(tempFolder)) {
    const size_t perThread = ChunkScratch::bytesFor(kPieceRecords, width_) + kReadBytes +
                             kBuckets * sizeof(uint32_t);
    const size_t fixed = kMaxThreads * perThread;
    capacity_ = std::max<size_t>((memoryBudget > fixed ? memoryBudget - fixed : 0) / (2 * width_),
                                 kTaskRecords);
}

TableKeySort::~TableKeySort() {
    if (runner_.joinable()) {
        limit_.store(0, std::memory_order_relaxed);  // abandoned: no further rounds
        runner_.join();
    }
    nextTask_.store(tasks_.size());  // tasks not yet begun are left alone
    for (auto& t : sorters_) t.join();
    if (writer_.joinable()) writer_.join();
}

void TableKeySort::start(uint32_t first, uint32_t last) {
    available_.store(first, std::memory_order_relaxed);
    roundFirst_ = first;
    runner_ = std::thread([this, first, last] {
        std::exception_ptr failed;
        uint32_t lostFrom = UINT32_MAX;
        try {
            readFirstStretch(first, last);
            sortRounds(first, last);
        } catch (...) {
            // The round under way is lost; the rounds before it still hand out their
            // records, merged from their runs.
            failed = std::current_exception();
            lostFrom = roundFirst_;
            roundRecords_ = pos_ = 0;
            try {
                if (!pipe_ && !runs_.empty()) mergeRuns(nullptr, 0);
            } catch (...) {
                lostFrom = first;
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed && lostFrom < failedFrom_) {  // the failure that lost the first record counts
            failure_ = failed;
            failedFrom_ = lostFrom;
            available_.store(std::min(available_.load(std::memory_order_relaxed), failedFrom_),
                             std::memory_order_release);
        }
        over_ = true;
        changed_.notify_all();
    });
}

// Reads the first records of a started sort in short reads and hands each out at once.
// A short or failed read ends the stretch there: the round reads those records again
// and puts the failure on its record.
void TableKeySort::readFirstStretch(uint32_t first, uint32_t last) {
    const size_t recordLength = table_.header().recordLength;
    const uint64_t end = std::min<uint64_t>(uint64_t(last) + 1, uint64_t(first) + kFirstStretchRecords);
    const uint32_t perRead = static_cast<uint32_t>(std::max<size_t>(kFirstStretchReadBytes / recordLength, 1));
    std::vector<uint8_t> buf(size_t(perRead) * recordLength);
    for (uint32_t r = first; r < end && r < limit_.load(std::memory_order_relaxed);) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(perRead, end - r));
        uint32_t got;
        try {
            got = table_.readRecords(r, n, buf.data());
        } catch (...) {
            return;
        }
        r += got;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            firstStretchEnd_ = r;
            available_.store(r, std::memory_order_release);
        }
        changed_.notify_all();
        if (got < n) return;
    }
}

// `failure`, when set, lost the records from `available` on.
void TableKeySort::publish(uint32_t available, bool over, std::exception_ptr failure) {
    if (!failure && available < firstStretchEnd_) {  // records handed out early are gone
        try {
            FailIo(table_.path(), "the table shrank while its records were read", EIO);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        available_.store(available, std::memory_order_release);
        over_ = over_ || over;
        if (failure && !failure_) {
            failure_ = failure;
            failedFrom_ = available;
        }
    }
    changed_.notify_all();
}

bool TableKeySort::waitFor(uint32_t recno) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return recno < available_.load(std::memory_order_relaxed) || over_; });
    if (recno < available_.load(std::memory_order_relaxed)) return true;
    if (failure_ && recno >= failedFrom_) std::rethrow_exception(failure_);
    return false;
}

void TableKeySort::finishBefore(uint32_t end) {
    limit_.store(end, std::memory_order_relaxed);
    if (!runner_.joinable()) return;
    runner_.join();
    if (failure_ && end > failedFrom_) std::rethrow_exception(failure_);
}

uint32_t TableKeySort::sort(uint32_t first, uint32_t last) {
    const uint32_t end = sortRounds(first, last);
    if (failure_) std::rethrow_exception(failure_);
    return end;
}

uint32_t TableKeySort::sortRounds(uint32_t first, uint32_t last) {
    uint32_t recno = first;
    if (last < first) return recno;
    const uint64_t total = uint64_t(last) - first + 1;
    const size_t slots = static_cast<size_t>(std::min<uint64_t>(total, capacity_));
    extracted_ = LargeBuffer(slots * width_);
    sorted_ = LargeBuffer(slots * width_);
    threads_ = threadsFor(total);
    try {
        recno = sortEachRound(first, last, slots, total <= slots);
    } catch (...) {
        // A run still being written belongs to the round before: its records were
        // handed out as read, so it counts, kept or lost, before this failure.
        finishWrite();
        throw;
    }
    return recno;
}

uint32_t TableKeySort::sortEachRound(uint32_t first, uint32_t last, size_t slots, bool oneRound) {
    uint32_t recno = first;
    for (;;) {
        roundFirst_ = recno;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(last) - recno + 1, slots));
        const uint32_t got = sortRound(recno, want, threads_, oneRound);
        recno += got;
        const bool over = got < want || recno == uint64_t(last) + 1 ||
                          recno >= limit_.load(std::memory_order_relaxed);
        if (over && runs_.empty()) break;  // everything fit in one round
        if (over) {                        // the last round stays in memory as a run
            extracted_ = LargeBuffer();
            mergeRuns(sorted_.data(), roundRecords_);
            break;
        }
        writeRun(roundRecords_);
        // The run is written from the old extraction buffer while the next round is
        // read into the other one.
        std::swap(extracted_, sorted_);
    }
    return recno;
}

// Waits for the run being written; keeps it, or rethrows its failure as that of its
// round.
void TableKeySort::finishWrite() {
    if (!writer_.joinable()) return;
    writer_.join();
    std::unique_ptr<PackedRun> run = std::move(pendingRun_);
    if (std::exception_ptr failed = std::exchange(writeFailure_, nullptr)) {
        roundFirst_ = pendingFirst_;
        std::rethrow_exception(failed);
    }
    runs_.push_back(std::move(run));
}

// The runs (and the last round's, `memRecords` at `mem`) merged on worker threads,
// handed out block by block.
void TableKeySort::mergeRuns(const uint8_t* mem, size_t memRecords) {
    std::vector<const PackedRun*> runs;
    for (auto& r : runs_) runs.push_back(r.get());
    pipe_ = std::make_unique<RangeMerge>(std::move(runs), mem, memRecords, width_, threads_);
    roundRecords_ = pos_ = 0;
}

// A large read failed: the records are read again one by one up to the one whose read
// fails, so that the failure is put on that record alone. Returns the records read.
uint32_t TableKeySort::readEach(uint32_t first, uint32_t n, uint8_t* buf,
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

uint32_t TableKeySort::sortRound(uint32_t first, uint32_t count, unsigned threads,
                                 bool lastRound) {
    const size_t recordLength = table_.header().recordLength;
    const size_t perRead = std::max<size_t>(kReadBytes / recordLength, 1);
    std::vector<std::vector<uint32_t>> counts(threads);
    std::vector<uint32_t> lo(threads + 1), reached(threads);
    std::vector<std::exception_ptr> readFailures(threads);
    for (unsigned t = 0; t <= threads; ++t)
        lo[t] = first + static_cast<uint32_t>(uint64_t(count) * t / threads);

    // 1. Each thread reads its slice, extracts (key, record number), counts.
    onThreads(threads, [&](unsigned t) {
        std::vector<uint8_t> buf(perRead * recordLength);
        std::vector<uint32_t>& c = counts[t];
        c.assign(kBuckets, 0);
        uint32_t r = lo[t];
        while (r < lo[t + 1]) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(perRead, lo[t + 1] - r));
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
    std::exception_ptr failure;
    for (unsigned t = 0; t < threads; ++t) {
        if (reached[t] < lo[t + 1]) {
            end = reached[t];
            failure = readFailures[t];
            break;
        }
    }
    if (end < first + count) {
        for (unsigned t = 0; t < threads; ++t) {
            lo[t + 1] = std::clamp(lo[t + 1], first, end);
            counts[t].assign(kBuckets, 0);
            for (uint32_t r = lo[t]; r < lo[t + 1]; ++r)
                ++counts[t][bucketOf(extracted_.data() + size_t(r - first) * width_)];
        }
    }
    finishWrite();  // the records of this round count once those before are safe
    roundRecords_ = end - first;
    publish(end, end < first + count, failure);

    // 2. Every (bucket, slice) its place; tasks of neighbouring buckets.
    tasks_.clear();
    size_t place = 0, taskStart = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
        for (unsigned t = 0; t < threads; ++t) {
            const uint32_t c = counts[t][b];
            counts[t][b] = static_cast<uint32_t>(place);
            place += c;
        }
        if (place - taskStart >= kTaskRecords || (b + 1 == kBuckets && place > taskStart)) {
            tasks_.emplace_back(taskStart, place);
            taskStart = place;
        }
    }

    // 3. Each thread moves its records to their places.
    onThreads(threads, [&](unsigned t) {
        std::vector<uint32_t>& at = counts[t];
        const uint8_t* src = extracted_.data() + size_t(lo[t] - first) * width_;
        for (uint32_t r = lo[t]; r < lo[t + 1]; ++r, src += width_)
            std::memcpy(sorted_.data() + size_t(at[bucketOf(src)]++) * width_, src, width_);
    });

    // 4. The tasks sorted by whichever thread is free; the only round is handed out
    // as its tasks complete, while later ones are still being sorted.
    taskDone_ = std::make_unique<std::atomic<bool>[]>(tasks_.size());
    nextTask_.store(0, std::memory_order_relaxed);
    readyEnd_ = taskAt_ = 0;
    if (!lastRound) {
        onThreads(threads, [&](unsigned) { sortTasks(); });
        readyEnd_ = roundRecords_;
        return roundRecords_;
    }
    for (unsigned t = 0; t < threads; ++t) {
        sorters_.emplace_back([this] {
            try {
                sortTasks();
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                sortFailure_ = std::current_exception();
                changed_.notify_all();
            }
        });
    }
    return roundRecords_;
}

void TableKeySort::sortTasks() {
    ChunkScratch scratch;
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

// Waits until the task holding record `pos_` of the round is sorted.
void TableKeySort::waitSorted() {
    auto advance = [&] {
        while (taskAt_ < tasks_.size() && taskDone_[taskAt_].load(std::memory_order_acquire))
            readyEnd_ = tasks_[taskAt_++].second;
        return pos_ < readyEnd_;
    };
    if (advance()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return advance() || sortFailure_; });
    if (pos_ >= readyEnd_) std::rethrow_exception(sortFailure_);
}

// The round's sorted records packed on the sorting threads into the extraction
// buffer, which is free until the next round, and written with one write as far as
// they fit (a block always does: a round holds at least kTaskRecords records). The
// last write goes on a thread of its own; finishWrite() waits for it.
void TableKeySort::writeRun(size_t records) {
    auto run = std::make_unique<PackedRun>();
    run->file = OpenTemporaryRunFile(tempFolder_);
    const uint8_t* recs = sorted_.data();
    const size_t blocks = (records + kPackedBlockRecords - 1) / kPackedBlockRecords;
    const unsigned threads = static_cast<unsigned>(std::clamp<size_t>(threads_, 1, std::max<size_t>(blocks, 1)));
    std::vector<uint64_t> at(blocks + 1, 0);  // where each block starts
    std::pair<uint64_t, size_t> last{0, 0};  // the last write: where, how many bytes
    onThreads(threads, [&](unsigned t) {
        for (size_t b = blocks * t / threads; b < blocks * (t + 1) / threads; ++b)
            at[b + 1] = PackedBlockBytes(recs, records, width_, b);
    });
    for (size_t b = 0; b < blocks; ++b) at[b + 1] += at[b];
    for (size_t from = 0; from < blocks;) {
        size_t to = from + 1;
        while (to < blocks && at[to + 1] - at[from] <= extracted_.size()) ++to;
        onThreads(threads, [&](unsigned t) {
            const size_t n = to - from;
            for (size_t b = from + n * t / threads; b < from + n * (t + 1) / threads; ++b)
                PackBlock(recs, records, width_, b, extracted_.data() + (at[b] - at[from]));
        });
        if (to < blocks) run->file.writeExact(extracted_.data(), static_cast<size_t>(at[to] - at[from]), at[from]);
        else last = {at[from], static_cast<size_t>(at[to] - at[from])};
        from = to;
    }
    run->blockAt.assign(at.begin(), at.end() - 1);
    run->blockFirst.resize(blocks * width_);
    for (size_t b = 0; b < blocks; ++b)
        std::memcpy(run->blockFirst.data() + b * width_, recs + b * kPackedBlockRecords * width_, width_);
    run->packedBytes = at[blocks];
    pendingRun_ = std::move(run);
    pendingFirst_ = roundFirst_;
    writer_ = std::thread([this, file = &pendingRun_->file, data = extracted_.data(), last] {
        try {
            file->writeExact(data, last.second, last.first);
        } catch (...) {
            writeFailure_ = std::current_exception();
        }
    });
}

bool TableKeySort::next(const uint8_t*& key, uint32_t& recno) {
    const uint32_t limit = limit_.load(std::memory_order_relaxed);
    do {  // records past a stop were read ahead; they stay out of the tag
        if (!pipe_ && pos_ == readyEnd_ && pos_ < roundRecords_) waitSorted();
        if (pos_ == roundRecords_) {
            if (!pipe_) return false;
            block_ = pipe_->take(roundRecords_);
            pos_ = 0;
            if (roundRecords_ == 0) return false;
        }
        key = (pipe_ ? block_ : sorted_.data()) + pos_++ * width_;
        recno = bytes::GetBE32(key + keyLength_);
    } while (recno >= limit);
    return true;
}

}  // namespace engine
