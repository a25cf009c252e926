// The keys of a stretch of a table's records sorted into tag order on several threads,
// for a build that asks nothing per record.
//
// The records are taken in rounds that fit the memory budget, each read, keyed and
// sorted on several threads without a merge (RoundSort). A table larger than one round
// leaves one sorted run per round in an unnamed temporary file (RunWriter), and the
// runs are merged on several threads, range of keys by range, while the caller takes
// the records (RangeMerge). The pairs handed out are (key, record number) records of
// fixed width: the key bytes, then the record number big-endian.
//
// A started sort reads ahead of the walk on a thread of its own (ReadAhead), so a
// failure can concern records the walk never comes to. Its first few thousand records
// are read once on their own first, so that the walk need not wait for the whole first
// round; should the round then read fewer of them (the file shrank in between), that
// is a failure on the first one lost. Each failure is put on the first record it loses
// (a failed large read is read again record by record to find it); the records before
// it are handed out as if the table ended there, and the failure counts only for a
// walk that reaches it.
//
// Threads, and what each may touch:
// - sort() runs the rounds on the calling thread; start() on the runner, which owns
//   the rounds, the run writer, the runs, the merge and the hand-out state until it
//   is joined (finishBefore(), the destructor). Meanwhile the walk uses only the
//   read-ahead's published state (has(), readBefore()); next() comes after the join.
// - The only round is handed out while its sorter threads still sort, using the
//   extraction buffer as scratch: that buffer is released only before a merge, when
//   the rounds were sorted whole and no sorter runs.
// - A run's last write reads the extraction buffer it was packed in, which is the
//   sorted buffer after the swap: the next round may read meanwhile, but moves its
//   pairs into that buffer only after finishWrite().
// - The merge's workers read the runs and the last round's sorted buffer, so the
//   merge ends before those go.
// - The destructor stops the runner first (it starts all the others), then the
//   sorters, the merge and the writer.
// Where a thread cannot be started (ThreadStarter), its work goes to the threads
// there are, or to the calling thread; the records handed out are the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/range_merge.h"
#include "engine/read_ahead.h"
#include "engine/round_sort.h"
#include "engine/run_writer.h"
#include "engine/sorted_runs.h"
#include "engine/thread_start.h"

namespace engine {

class TableKeySort {
public:
    TableKeySort(const DbfTable& table, const DbfField& field, size_t memoryBudget,
                 std::string tempFolder, ThreadStarter& starter = SystemThreads());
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
    bool has(uint32_t recno) { return ahead_.has(recno); }
    // Records before this one are read already (a started sort): a walk takes them
    // without asking has() record by record.
    uint32_t readBefore() const { return ahead_.readBefore(); }
    // Ends a started sort: records from `end` on are left out; waits for the rest.
    // Rethrows a failure that lost a record before `end`; one that lost only later
    // records is no error.
    void finishBefore(uint32_t end) { ahead_.finishBefore(end); }

    // The pairs in tag order; the key stays valid until the next call.
    bool next(const uint8_t*& key, uint32_t& recno);

    // How many threads a build uses on this machine for `records` records.
    static unsigned threadsFor(uint64_t records);

private:
    void run(uint32_t first, uint32_t last);  // the runner of a started sort
    void readFirstStretch(uint32_t first, uint32_t last);
    void publish(uint32_t available, bool over, std::exception_ptr failure);
    uint32_t sortRounds(uint32_t first, uint32_t last);
    uint32_t sortEachRound(uint32_t first, uint32_t last, size_t slots, bool oneRound);
    uint32_t sortRound(uint32_t first, uint32_t count, bool onlyRound);
    void finishWrite();
    void mergeRuns(const uint8_t* mem, size_t memRecords);
    const uint8_t* takeBlock(size_t& records);

    const DbfTable& table_;
    uint16_t keyLength_;
    size_t width_;
    size_t capacity_;  // records in one round
    unsigned threads_ = 1;
    std::string tempFolder_;
    ThreadStarter& starter_;
    RoundSort round_;
    RunWriter writer_;
    std::vector<std::unique_ptr<PackedRun>> runs_;
    std::unique_ptr<RangeMerge> pipe_;  // merging the runs

    // Handing out: the round, or the block taken from the merge.
    size_t roundRecords_ = 0;  // pairs there
    size_t pos_ = 0;           // the next pair handed out
    size_t readyEnd_ = 0;      // of the only round: pairs before this are sorted
    const uint8_t* block_ = nullptr;
    uint32_t roundFirst_ = 0;  // the first record of the round under way

    ReadAhead ahead_;
};

}  // namespace engine
