/*
 * Wraps the engine's file layer so that faults reach only files whose path ends with the watched
 * suffix. Open registers those descriptors, and ReadAt fails any read that overlaps the bad range.
 * WriteAt counts watched writes, fails or crashes at the chosen count, and keeps each write's
 * pre-image until Sync or Close drops it. undo writes those pre-images back newest first, to mimic
 * losing data that was never flushed.
 */
#include "tests/support/engine_fault_files.h"

#include <cerrno>

namespace engine_test {

int FaultyFiles::Open(const std::string& path, int flags, mode_t mode) {
    int fd = FileLayer::Open(path, flags, mode);
    // A path shorter than the suffix cannot end with it, and this size test also keeps the start
    // position passed to compare from going below zero.
    bool watch = path.size() >= suffix_.size() &&
                 path.compare(path.size() - suffix_.size(), suffix_.size(), suffix_) == 0;
    if (fd >= 0 && watch) {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_[fd] = path;
    }
    return fd;
}

int FaultyFiles::Close(int fd) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.erase(fd);
    }
    std::erase_if(unsynced_, [fd](const PreImage& p) { return p.fd == fd; });
    return FileLayer::Close(fd);
}

bool FaultyFiles::isWatched(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    return watched_.count(fd) != 0;
}

ssize_t FaultyFiles::ReadAt(int fd, void* buf, size_t n, uint64_t offset) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Two half-open ranges overlap when each starts before the other ends: a bad range
        // [100,110) and an 8-byte read at 96 overlap, since 96 < 110 and 100 < 104.
        if (watched_.count(fd) && n > 0 && offset < badFrom_ + badLength_ && badFrom_ < offset + n) {
            errno = EIO;
            return -1;
        }
    }
    return FileLayer::ReadAt(fd, buf, n, offset);
}

ssize_t FaultyFiles::WriteAt(int fd, const void* buf, size_t n, uint64_t offset) {
    if (!isWatched(fd)) return FileLayer::WriteAt(fd, buf, n, offset);
    // The count goes up before the check, so failWrite(3) fails the third watched write, and that
    // write leaves no pre-image and changes nothing.
    ++writes_;
    if (writes_ == failAt_) {
        errno = EIO;
        return -1;
    }
    // The size before the write is kept so that undo can truncate away anything the write added
    // past the old end.
    PreImage pre{fd, offset, n, std::vector<uint8_t>(n), static_cast<uint64_t>(Size(fd))};
    ssize_t got = FileLayer::ReadAt(fd, pre.bytes.data(), n, offset);
    pre.bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    unsynced_.push_back(std::move(pre));
    ssize_t r = FileLayer::WriteAt(fd, buf, n, offset);
    if (writes_ == crashAt_) {
        if (loss_ == CrashLoss::Unsynced) undo(0);
        if (loss_ == CrashLoss::AllButLast) undo(1);
        crashAt_ = 0;
        throw SimulatedCrash{};
    }
    return r;
}

int FaultyFiles::Sync(int fd) {
    std::erase_if(unsynced_, [fd](const PreImage& p) { return p.fd == fd; });
    return FileLayer::Sync(fd);
}

// Puts back what the unflushed writes overwrote, newest first, except the last
// `keepLast` writes.
void FaultyFiles::undo(size_t keepLast) {
    std::vector<uint8_t> lastBytes;  // the newest write's bytes, when it is kept
    if (keepLast && !unsynced_.empty()) {
        const PreImage& p = unsynced_.back();
        lastBytes.resize(p.length);
        FileLayer::ReadAt(p.fd, lastBytes.data(), lastBytes.size(), p.offset);
    }
    for (auto it = unsynced_.rbegin(); it != unsynced_.rend(); ++it) {
        FileLayer::WriteAt(it->fd, it->bytes.data(), it->bytes.size(), it->offset);
        // Going newest first, the last truncate applied to a descriptor uses its oldest pending
        // size, which puts the file back to its length at the last flush.
        Truncate(it->fd, it->sizeBefore);
    }
    if (keepLast && !lastBytes.empty()) {
        const PreImage& p = unsynced_.back();
        FileLayer::WriteAt(p.fd, lastBytes.data(), lastBytes.size(), p.offset);
    }
    unsynced_.clear();
}

}  // namespace engine_test
