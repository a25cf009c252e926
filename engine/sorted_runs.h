// Sorted sequences of fixed-width records and their merge, for the table sort.
//
// A record is compared by its plain bytes. A sorted round too large to keep goes to a
// temporary file as a packed run (PackedBlockBytes, PackBlock): short blocks that each start afresh,
// with the first record of every block kept in memory, so that any stretch of keys can
// be found and read back alone. A cursor (SortedRun) walks a stretch of memory that is
// sorted already, or a stretch of a packed run read into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_layer.h"

namespace engine {

// Records in one block of a packed run.
inline constexpr size_t kPackedBlockRecords = 1024;

// A sorted run in a temporary file, with the place and first record of each block.
struct PackedRun {
    File file;
    uint64_t packedBytes = 0;
    std::vector<uint64_t> blockAt;     // offset of each block in the file
    std::vector<uint8_t> blockFirst;   // first record of each block, `width` bytes each
};

// Byte order of two records of `width` bytes.
bool RecordLess(const uint8_t* x, const uint8_t* y, size_t width);

struct SortedRun {
    const uint8_t* mem = nullptr;  // a sorted stretch of memory
    // Or packed blocks of a run read into memory (the current record decoded in `buf`).
    const uint8_t* packed = nullptr;
    const uint8_t* packedEnd = nullptr;
    const File* file = nullptr;    // where the packed blocks came from, for errors
    uint64_t records = 0;          // of a memory stretch
    uint64_t loaded = 0;           // of a memory stretch: handed out before `pos`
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
    bool decodeNext(size_t width);
    const uint8_t* blockEnd_ = nullptr;
    uint32_t blockLeft_ = 0;  // records of the current block still to decode
};

// A packed run of `n` sorted records of `width` bytes is a row of blocks of
// kPackedBlockRecords records (the last one shorter), each stored as a header (body
// bytes, records) and every record as the number of leading bytes it shares with the
// one before, then the rest (sorted keys share much, so the file is a fraction of the
// records). The first record of a block shares nothing, so each block stands alone and
// blocks can be packed on several threads.
// The bytes block `block` takes packed, its header included.
size_t PackedBlockBytes(const uint8_t* records, size_t n, size_t width, size_t block);
// Packs block `block` at `out`; returns the end of what it wrote.
uint8_t* PackBlock(const uint8_t* records, size_t n, size_t width, size_t block, uint8_t* out);

// An unnamed temporary file in `folder` (the system's temporary folder when empty),
// gone when closed.
File OpenTemporaryRunFile(const std::string& folder);

// Merges runs with a tree of losers: each inner node keeps the run that lost the match
// there, so moving on costs one comparison per level. Each run's current record is
// represented by its first 8 bytes as a number; most matches end there.
class RunMerger {
public:
    // A run that holds a current record already starts there; the others are filled.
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
