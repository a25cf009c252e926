#include "engine/table_key_sort.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/byte_order.h"
#include "engine/failure.h"

namespace engine {
namespace {

constexpr uint32_t kFirstStretchRecords = 8u << 10;  // handed out before the first round
constexpr size_t kFirstStretchReadBytes = 64u << 10;
constexpr uint64_t kRecordsPerThread = 32u << 10;  // fewer are not worth a thread
constexpr unsigned kMaxThreads = 8;  // the memory budget sets aside room for this many

// Runs `step`; memory or a thread the sort cannot do without, refused (a limit on the
// process), fails as an I/O error naming the step and `file`: a retry may find them.
template <class Step>
auto needingResources(const std::string& file, const char* step, Step&& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        FailIo(file, step, ENOMEM);
    } catch (const std::system_error& e) {
        FailIo(file, step, e.code().value());
    }
}

}  // namespace

unsigned TableKeySort::threadsFor(uint64_t records) {
    unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<unsigned>(
        std::clamp<uint64_t>(records / kRecordsPerThread, 1, std::min(cores, kMaxThreads)));
}

TableKeySort::TableKeySort(const DbfTable& table, const DbfField& field, size_t memoryBudget,
                           std::string tempFolder, ThreadStarter& starter)
    : table_(table),
      keyLength_(field.length),
      width_(field.length + 4u),
      tempFolder_(std::move(tempFolder)),
      starter_(starter),
      round_(table, field, starter),
      writer_(starter) {
    const size_t fixed = kMaxThreads * RoundSort::bytesPerThread(width_);
    capacity_ = std::max<size_t>((memoryBudget > fixed ? memoryBudget - fixed : 0) / (2 * width_),
                                 RoundSort::kLeastRecords);
}

TableKeySort::~TableKeySort() {
    ahead_.abandon();  // no further rounds
    round_.stop();
    pipe_.reset();
    // The writer waits for its last write as it goes.
}

void TableKeySort::start(uint32_t first, uint32_t last) {
    roundFirst_ = first;
    ahead_.start(starter_, first, [this, first, last] { run(first, last); });
}

void TableKeySort::run(uint32_t first, uint32_t last) {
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
    ahead_.end(failed, lostFrom);
}

// Reads the first records of a started sort in short reads and hands each out at once.
// A short or failed read ends the stretch there: the round reads those records again
// and puts the failure on its record.
void TableKeySort::readFirstStretch(uint32_t first, uint32_t last) {
    const size_t recordLength = table_.header().recordLength;
    const uint64_t end = std::min<uint64_t>(uint64_t(last) + 1, uint64_t(first) + kFirstStretchRecords);
    const uint32_t perRead = static_cast<uint32_t>(std::max<size_t>(kFirstStretchReadBytes / recordLength, 1));
    std::vector<uint8_t> buf(size_t(perRead) * recordLength);
    for (uint32_t r = first; r < end && r < ahead_.limit();) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(perRead, end - r));
        uint32_t got;
        try {
            got = table_.readRecords(r, n, buf.data());
        } catch (...) {
            return;
        }
        r += got;
        ahead_.handOutEarly(r);
        if (got < n) return;
    }
}

// `failure`, when set, lost the records from `available` on.
void TableKeySort::publish(uint32_t available, bool over, std::exception_ptr failure) {
    if (!failure && available < ahead_.earlyEnd()) {  // records handed out early are gone
        try {
            FailIo(table_.path(), "the table shrank while its records were read", EIO);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    ahead_.publish(available, over, failure);
}

uint32_t TableKeySort::sort(uint32_t first, uint32_t last) {
    const uint32_t end = sortRounds(first, last);
    ahead_.rethrowFailure();
    return end;
}

uint32_t TableKeySort::sortRounds(uint32_t first, uint32_t last) {
    if (last < first) return first;
    const uint64_t total = uint64_t(last) - first + 1;
    const size_t slots = static_cast<size_t>(std::min<uint64_t>(total, capacity_));
    threads_ = threadsFor(total);
    try {
        return needingResources(table_.path(), "cannot read and sort the keys", [&] {
            round_.allocate(slots);
            return sortEachRound(first, last, slots, total <= slots);
        });
    } catch (...) {
        // A run still being written belongs to the round before: its records were
        // handed out as read, so it counts, kept or lost, before this failure.
        finishWrite();
        throw;
    }
}

uint32_t TableKeySort::sortEachRound(uint32_t first, uint32_t last, size_t slots, bool oneRound) {
    uint32_t recno = first;
    for (;;) {
        roundFirst_ = recno;
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(last) - recno + 1, slots));
        const uint32_t got = sortRound(recno, want, oneRound);
        recno += got;
        const bool over = got < want || recno == uint64_t(last) + 1 || recno >= ahead_.limit();
        if (over && runs_.empty()) break;  // everything fit in one round
        if (over) {                        // the last round stays in memory as a run
            round_.releaseSpare();
            mergeRuns(round_.sorted(), roundRecords_);
            break;
        }
        // The run is written from the extraction buffer while the next round is read
        // into the other one.
        LargeBuffer& pack = round_.spare();
        writer_.write(round_.sorted(), roundRecords_, width_, roundFirst_, pack.data(), pack.size(),
                      threads_, tempFolder_);
        round_.swapBuffers();
    }
    return recno;
}

uint32_t TableKeySort::sortRound(uint32_t first, uint32_t count, bool onlyRound) {
    std::exception_ptr failure;
    const uint32_t end = round_.read(first, count, threads_, failure);
    finishWrite();  // the records of this round count once those before are safe
    roundRecords_ = end - first;
    publish(end, end < first + count, failure);
    // The only round is handed out as its tasks complete, while later ones are still
    // being sorted.
    round_.order(onlyRound);
    readyEnd_ = onlyRound ? 0 : roundRecords_;
    return roundRecords_;
}

// Waits for the run being written; keeps it, or rethrows its failure as that of its
// round.
void TableKeySort::finishWrite() {
    if (!writer_.busy()) return;
    const uint32_t first = writer_.firstRecord();
    std::unique_ptr<PackedRun> run;
    try {
        run = writer_.finish();
    } catch (...) {
        roundFirst_ = first;
        throw;
    }
    runs_.push_back(std::move(run));
}

// The runs (and the last round's, `memRecords` at `mem`) merged on worker threads,
// handed out block by block.
void TableKeySort::mergeRuns(const uint8_t* mem, size_t memRecords) {
    std::vector<const PackedRun*> runs;
    for (auto& r : runs_) runs.push_back(r.get());
    pipe_ = std::make_unique<RangeMerge>(std::move(runs), mem, memRecords, width_, threads_, starter_);
    roundRecords_ = pos_ = 0;
}

const uint8_t* TableKeySort::takeBlock(size_t& records) {
    return needingResources(table_.path(), "cannot merge the sorted keys",
                            [&] { return pipe_->take(records); });
}

bool TableKeySort::next(const uint8_t*& key, uint32_t& recno) {
    const uint32_t limit = ahead_.limit();
    do {  // records past a stop were read ahead; they stay out of the tag
        if (!pipe_ && pos_ == readyEnd_ && pos_ < roundRecords_) readyEnd_ = round_.sortedBefore(pos_);
        if (pos_ == roundRecords_) {
            if (!pipe_) return false;
            block_ = takeBlock(roundRecords_);
            pos_ = 0;
            if (roundRecords_ == 0) return false;
        }
        key = (pipe_ ? block_ : round_.sorted()) + pos_++ * width_;
        recno = bytes::GetBE32(key + keyLength_);
    } while (recno >= limit);
    return true;
}

}  // namespace engine
