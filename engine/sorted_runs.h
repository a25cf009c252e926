// Sorted sequences of fixed-width records and their merge, for the table sort.
//
// A record is compared by its plain bytes. A run is either a stretch of memory that is
// sorted already, or a temporary file of packed blocks (WritePackedRun) read back
// through a buffer of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_layer.h"

namespace engine {

struct SortedRun {
    const uint8_t* mem = nullptr;  // memory run
    File file;                     // file run, packed blocks
    uint64_t records = 0;
    uint64_t packedBytes = 0;      // of a file run
    // Of a memory run the records handed out before `pos`; of a file run the bytes read.
    uint64_t loaded = 0;
    std::vector<uint8_t> buf;
    size_t bufRecords = 0;
    size_t pos = 0;

    const uint8_t* current(size_t width) const { return (mem ? mem : buf.data()) + pos * width; }
    bool advance(size_t width) {
        if (++pos < bufRecords) return true;
        return refill(width);
    }
    bool refill(size_t width);

private:
    bool refillPacked(size_t width);
    std::vector<uint8_t> packedBuf_;
};

// Writes `n` sorted records of `width` bytes to `file` from offset 0 in packed blocks:
// each record stored as the number of leading bytes it shares with the one before,
// then the rest (sorted keys share much, so the file is a fraction of the records).
// Returns the bytes written.
uint64_t WritePackedRun(File& file, const uint8_t* records, size_t n, size_t width);

// An unnamed temporary file in `folder` (the system's temporary folder when empty),
// gone when closed.
File OpenTemporaryRunFile(const std::string& folder);

// Merges runs with a tree of losers: each inner node keeps the run that lost the match
// there, so moving on costs one comparison per level. Each run's current record is
// represented by its first 8 bytes as a number; most matches end there.
class RunMerger {
public:
    RunMerger(std::vector<SortedRun*> runs, size_t width);
    // The smallest current record, or nullptr when all runs are done; `pop` moves on.
    const uint8_t* top() const {
        size_t w = tree_[0];
        return done_[w] ? nullptr : runs_[w]->current(width_);
    }
    void pop();

private:
    void load(size_t i);
    bool beats(size_t a, size_t b) const;
    size_t build(size_t node);

    size_t width_;
    std::vector<SortedRun*> runs_;  // padded with empty places up to a power of two
    std::vector<uint64_t> head_;    // first 8 bytes of each run's current record
    std::vector<bool> done_;
    std::vector<size_t> tree_;      // [0] the winner, [1..] the losers of the matches
    size_t leaves_ = 1;
};

}  // namespace engine
