// The keys of a stretch of a table's records sorted into tag order on several threads,
// for a build that asks nothing per record.
//
// The records are taken in rounds that fit the memory budget. In a round each thread
// reads its own slice of the round with large reads into a buffer it reuses, copies
// each record's (key, record number) out once, and counts the records by their first
// two key bytes. The counts give every (slice, leading bytes) pair its place, so each
// thread then moves its records straight to where they belong (record order is kept
// among equal leading bytes); stretches of neighbouring leading bytes are sorted in
// cache by whichever thread is free. A round's result is in tag order as a whole: no
// merge. A table larger than one round leaves one sorted run per round in an unnamed
// temporary file, and the runs are merged on several threads, range of keys by range,
// while the caller takes the records.
//
// Each (key, record number) pair is one fixed-width record: the key bytes, then the
// record number big-endian, so plain byte order is tag order (equal keys by record
// number). The threads end with sort(), or for a started sort with finishBefore() or
// the destructor; nothing of the caller runs on them.
//
// A started sort reads ahead of the walk, so a failure can concern records the walk
// never comes to. Its first few thousand records are read once on their own first, so
// that the walk need not wait for the whole first round; should the round then read
// fewer of them (the file shrank in between), that is a failure on the first one lost. Each failure is put on the first record it loses (a failed large read
// is read again record by record to find it); the records before it are handed out as
// if the table ended there, and the failure counts only for a walk that reaches it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/large_buffer.h"
#include "engine/range_merge.h"
#include "engine/sorted_runs.h"

namespace engine {

class TableKeySort {
public:
    TableKeySort(const DbfTable& table, const DbfField& field, size_t memoryBudget,
                 std::string tempFolder);
    ~TableKeySort();
    TableKeySort(const TableKeySort&) = delete;
    TableKeySort& operator=(const TableKeySort&) = delete;

    // Sorts the keys of records `first` to `last`; returns the record after the last
    // one read (short of `last` + 1 when the file shrank meanwhile). Once only. Throws
    // when a record could not be read.
    uint32_t sort(uint32_t first, uint32_t last);

    // The same sort on a thread of its own, so that a caller walking the records one by
    // one (and asking its callbacks about each) finds their keys read already.
    void start(uint32_t first, uint32_t last);
    // Whether record `recno` was read (false: the file ends before it). Waits for the
    // round that holds it; rethrows a failure that lost this record.
    bool has(uint32_t recno) {
        if (recno < available_.load(std::memory_order_acquire)) return true;
        return waitFor(recno);
    }
    // Records before this one are read already (a started sort): a walk takes them
    // without asking has() record by record.
    uint32_t readBefore() const { return available_.load(std::memory_order_acquire); }
    // Ends a started sort: records from `end` on are left out; waits for the rest.
    // Rethrows a failure that lost a record before `end`; one that lost only later
    // records is no error.
    void finishBefore(uint32_t end);

    // The pairs in tag order; the key stays valid until the next call.
    bool next(const uint8_t*& key, uint32_t& recno);

    // How many threads a build uses on this machine for `records` records.
    static unsigned threadsFor(uint64_t records);

private:
    void readFirstStretch(uint32_t first, uint32_t last);
    bool waitFor(uint32_t recno);
    void publish(uint32_t available, bool over, std::exception_ptr failure);
    uint32_t sortRounds(uint32_t first, uint32_t last);
    uint32_t sortEachRound(uint32_t first, uint32_t last, size_t slots, bool oneRound);
    void finishWrite();
    uint32_t sortRound(uint32_t first, uint32_t count, unsigned threads, bool lastRound);
    uint32_t readEach(uint32_t first, uint32_t n, uint8_t* buf, std::exception_ptr& failure) const;
    void mergeRuns(const uint8_t* mem, size_t memRecords);
    void sortTasks();
    void waitSorted();
    void writeRun(size_t records);

    const DbfTable& table_;
    uint16_t keyOffset_;
    uint16_t keyLength_;
    size_t width_;
    size_t capacity_;  // records in one round
    unsigned threads_ = 1;
    std::string tempFolder_;
    LargeBuffer extracted_, sorted_;  // one round: in record order, then in tag order
    size_t roundRecords_ = 0;  // records of the round, or of the block taken from the merge
    size_t pos_ = 0;           // the next record handed out of those
    std::vector<std::pair<size_t, size_t>> tasks_;  // the round's sorting tasks: records from, to
    std::unique_ptr<std::atomic<bool>[]> taskDone_;
    std::atomic<size_t> nextTask_{0};
    size_t taskAt_ = 0;    // the first task not known to be done
    size_t readyEnd_ = 0;  // records before this are sorted
    std::vector<std::thread> sorters_;  // sorting the only round while it is handed out
    std::exception_ptr sortFailure_;
    const uint8_t* block_ = nullptr;
    std::vector<std::unique_ptr<PackedRun>> runs_;
    std::unique_ptr<RangeMerge> pipe_;  // merging the runs
    // The last round's run, written on a thread of its own while the next is read.
    std::unique_ptr<PackedRun> pendingRun_;
    uint32_t pendingFirst_ = 0;  // its first record
    std::exception_ptr writeFailure_;
    std::thread writer_;

    // A started sort: records below `available_` are read; `over_`: no more come.
    std::atomic<uint32_t> available_{0};
    std::atomic<uint32_t> limit_{UINT32_MAX};  // records from here on are not wanted
    std::mutex mutex_;
    std::condition_variable changed_;
    bool over_ = false;
    std::exception_ptr failure_;       // the first failure of the sort
    uint32_t failedFrom_ = UINT32_MAX;  // the first record it lost
    uint32_t firstStretchEnd_ = 0;     // records before this were handed out before their round
    uint32_t roundFirst_ = 0;          // the first record of the round under way
    std::thread runner_;
};

}  // namespace engine
