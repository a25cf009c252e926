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
// temporary file, and the runs are merged while the caller takes the records.
//
// Records use the key sort's layout (key_sorter.h): key bytes, then the record number
// big-endian. The threads end with sort(), or for a started sort with finishBefore()
// or the destructor; nothing of the caller runs on them.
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
    // one read (short of `last` + 1 when the file shrank meanwhile). Once only.
    uint32_t sort(uint32_t first, uint32_t last);

    // The same sort on a thread of its own, so that a caller walking the records one by
    // one (and asking its callbacks about each) finds their keys read already.
    void start(uint32_t first, uint32_t last);
    // Whether record `recno` was read (false: the file ends before it). Waits for the
    // round that holds it; rethrows a failure of the sort.
    bool has(uint32_t recno) {
        if (recno < available_.load(std::memory_order_acquire)) return true;
        return waitFor(recno);
    }
    // Ends a started sort: records from `end` on are left out; waits for the rest.
    void finishBefore(uint32_t end);

    // The pairs in tag order; the key stays valid until the next call.
    bool next(const uint8_t*& key, uint32_t& recno);

    // How many threads a build uses on this machine for `records` records.
    static unsigned threadsFor(uint64_t records);

private:
    class Pipe;
    bool waitFor(uint32_t recno);
    void publish(uint32_t available, bool over);
    uint32_t sortRound(uint32_t first, uint32_t count, unsigned threads, bool lastRound);
    void sortTasks();
    void waitSorted();
    void writeRun(size_t records);

    const DbfTable& table_;
    uint16_t keyOffset_;
    uint16_t keyLength_;
    size_t width_;
    size_t capacity_;  // records in one round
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
    std::vector<std::unique_ptr<SortedRun>> runs_;
    std::unique_ptr<Pipe> pipe_;

    // A started sort: records below `available_` are read; `over_`: no more come.
    std::atomic<uint32_t> available_{0};
    std::atomic<uint32_t> limit_{UINT32_MAX};  // records from here on are not wanted
    std::mutex mutex_;
    std::condition_variable changed_;
    bool over_ = false;
    std::exception_ptr failure_;
    std::thread runner_;
};

}  // namespace engine
