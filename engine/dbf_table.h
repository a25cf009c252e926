// One open of a .dbf file: its validated header, record reads, and the byte-range
// locks other programs see.
//
// Lock bytes (open-file-description locks, so they belong to this open only):
//   0x7FFFFFFF             share mode: read lock = shared open, write lock = exclusive
//   0x7FFFFFFE - r         record r
//   0x77FFFFFF + 0x7FFFFFF file lock: every record byte below 0x7FFFFFFE
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/dbf_header.h"
#include "engine/file_layer.h"

namespace engine {

constexpr uint64_t kShareLockByte = 0x7FFFFFFF;
constexpr uint64_t kRecordLockBase = 0x7FFFFFFE;
constexpr uint64_t kFileLockStart = 0x77FFFFFF;
constexpr uint64_t kFileLockLength = 0x7FFFFFF;

enum class OpenOutcome { Opened, Refused };

// Opens `path` read-write into `out` and takes its share-mode lock, as a table and its
// index are both opened. Refused: a conflicting open elsewhere, EACCES, EPERM or EROFS; a
// missing file or any other failure goes to the error seam.
OpenOutcome OpenShareLocked(const std::string& path, bool shared, File& out);

class DbfTable {
public:
    // Opens `path` read-write and takes the share-mode lock. Refused (a conflicting
    // open elsewhere, EACCES or EPERM) returns Refused; every other failure throws.
    OpenOutcome open(const std::string& path, bool shared);

    const std::string& path() const { return file_.name(); }
    const DbfHeader& header() const { return header_; }
    bool shared() const { return shared_; }

    // All records, deleted ones too, counted from the file size (others may append).
    uint32_t recordCount() const;
    // Reads record `recno` (from 1) into `out` (record length bytes).
    void readRecord(uint32_t recno, std::vector<uint8_t>& out) const;
    // Reads up to `count` whole records from `first` into `buf`; returns how many.
    uint32_t readRecords(uint32_t first, uint32_t count, uint8_t* buf) const;

    // Marks the table as having a production index (header byte 28 bit 0), durably.
    void markProductionIndex();

    bool lockFile();          // one try
    bool lockRecord(uint32_t recno);  // one try
    void dropRecordLocks();
    void unlockAll();

private:
    File file_;
    DbfHeader header_;
    bool shared_ = true;
    bool fileLocked_ = false;
    std::set<uint32_t> lockedRecords_;
};

}  // namespace engine
