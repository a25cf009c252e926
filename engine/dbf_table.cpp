/*
 * Opens a dBASE table under its share-mode lock byte, reads and parses its header, reads
 * fixed-length records by number and keeps the file and record byte-range locks. open relies on
 * OpenShareLocked for the open and the share lock, then resets the lock state that lockFile,
 * lockRecord, dropRecordLocks and unlockAll keep in step with the byte locks actually held.
 */
#include "engine/dbf_table.h"

#include <cerrno>
#include <utility>

#include "engine/failure.h"

namespace engine {

OpenOutcome OpenShareLocked(const std::string& path, bool shared, File& out) {
    File f;
    int err = File::Open(path, false, f);
    // Refused opens read as access denied, a read-only file system among them.
    if (err == EACCES || err == EPERM || err == EROFS) return OpenOutcome::Refused;
    if (err == ENOENT) FailFileGone(path);
    if (err != 0) FailIo(path, "cannot open", err);
    // A shared open takes a read lock, so shared opens coexist, while an exclusive open's write
    // lock conflicts with any other; on refusal f closes here and out stays as it was.
    if (!f.tryLock(shared ? LockKind::Read : LockKind::Write, kShareLockByte, 1))
        return OpenOutcome::Refused;
    out = std::move(f);
    return OpenOutcome::Opened;
}

OpenOutcome DbfTable::open(const std::string& path, bool shared) {
    File f;
    if (OpenShareLocked(path, shared, f) == OpenOutcome::Refused) return OpenOutcome::Refused;

    uint64_t size = f.size();
    uint8_t first[32] = {};
    // The first 32 bytes (fewer in a short file) give the header length, and the whole header is
    // then read at that length; members change only once it parses, so a failure leaves this table
    // as it was and f's destructor closes the new open.
    size_t got = f.readSome(first, sizeof first, 0);
    uint16_t headerLength = PeekDbfHeaderLength(first, got, size, path);
    std::vector<uint8_t> head(headerLength);
    f.readExact(head.data(), head.size(), 0);
    header_ = ParseDbfHeader(head.data(), head.size(), size, path);
    file_ = std::move(f);
    shared_ = shared;
    fileLocked_ = false;
    lockedRecords_.clear();
    return OpenOutcome::Opened;
}

uint32_t DbfTable::recordCount() const {
    uint64_t size = file_.size();
    if (size <= header_.headerLength) return 0;
    // A trailing partial record is not counted: header 66, record length 10 and size 97 give (97 -
    // 66) / 10 = 3.
    uint64_t n = (size - header_.headerLength) / header_.recordLength;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

void DbfTable::readRecord(uint32_t recno, std::vector<uint8_t>& out) const {
    out.resize(header_.recordLength);
    uint64_t offset = header_.headerLength + uint64_t(recno - 1) * header_.recordLength;
    file_.readExact(out.data(), out.size(), offset);
}

uint32_t DbfTable::readRecords(uint32_t first, uint32_t count, uint8_t* buf) const {
    uint64_t offset = header_.headerLength + uint64_t(first - 1) * header_.recordLength;
    size_t got = file_.readSome(buf, size_t(count) * header_.recordLength, offset);
    // A short read at end of file drops any trailing partial record from the count.
    return static_cast<uint32_t>(got / header_.recordLength);
}

void DbfTable::markProductionIndex() {
    if (header_.flags & kDbfFlagProductionIndex) return;
    uint8_t flags = 0;
    file_.readExact(&flags, 1, kDbfFlagsOffset);  // another program may have set other bits
    flags |= kDbfFlagProductionIndex;
    file_.writeExact(&flags, 1, kDbfFlagsOffset);
    file_.sync();
    header_.flags = flags;
}

bool DbfTable::lockFile() {
    // An exclusive open already shuts out every other open, so no byte lock is taken; the record
    // locks are released even when the try below fails.
    if (!shared_ || fileLocked_) return true;
    dropRecordLocks();
    fileLocked_ = file_.tryLock(LockKind::Write, kFileLockStart, kFileLockLength);
    return fileLocked_;
}

bool DbfTable::lockRecord(uint32_t recno) {
    if (!shared_ || fileLocked_) return true;
    dropRecordLocks();
    // Only one record lock is held at a time, since the previous one was just dropped; record 1
    // locks byte 0x7FFFFFFD, which lies inside the file-lock range.
    if (recno == 0 || recno >= kRecordLockBase) return false;
    if (!file_.tryLock(LockKind::Write, kRecordLockBase - recno, 1)) return false;
    lockedRecords_.insert(recno);
    return true;
}

void DbfTable::dropRecordLocks() {
    for (uint32_t r : lockedRecords_) file_.unlock(kRecordLockBase - r, 1);
    lockedRecords_.clear();
}

void DbfTable::unlockAll() {
    dropRecordLocks();
    if (fileLocked_) file_.unlock(kFileLockStart, kFileLockLength);
    fileLocked_ = false;
}

}  // namespace engine
