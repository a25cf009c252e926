// A file layer for crash tests: counts the writes to the files it watches (by name
// suffix), can fail the k-th one with EIO, or "crash" right after it: the process is
// taken to have died there, so the double throws SimulatedCrash and, as a power loss
// would, can first undo the writes that were not yet flushed to disk. It can also fail
// every read of a watched file that touches a range of bytes (a bad spot on the disk);
// reads may come from several threads at once.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/file_layer.h"

namespace engine_test {

struct SimulatedCrash {};

enum class CrashLoss {
    None,          // everything written so far stays (the process died)
    Unsynced,      // every write since the last flush is lost (power loss)
    AllButLast,    // the k-th write reached the disk, earlier unflushed ones did not
};

class FaultyFiles : public engine::FileLayer {
public:
    explicit FaultyFiles(std::string watchedSuffix) : suffix_(std::move(watchedSuffix)) {}

    void failWrite(int k) { failAt_ = k; }
    void crashAfterWrite(int k, CrashLoss loss) {
        crashAt_ = k;
        loss_ = loss;
    }
    // Reads of bytes [from, from + length) fail with EIO from now on.
    void failReads(uint64_t from, uint64_t length) {
        std::lock_guard<std::mutex> lock(mutex_);
        badFrom_ = from;
        badLength_ = length;
    }
    int writes() const { return writes_; }

    int Open(const std::string& path, int flags, mode_t mode) override;
    int Close(int fd) override;
    ssize_t ReadAt(int fd, void* buf, size_t n, uint64_t offset) override;
    ssize_t WriteAt(int fd, const void* buf, size_t n, uint64_t offset) override;
    int Sync(int fd) override;

private:
    struct PreImage {
        int fd;
        uint64_t offset;
        size_t length;
        std::vector<uint8_t> bytes;  // what was there (possibly shorter: end of file)
        uint64_t sizeBefore;
    };
    void undo(size_t keepLast);
    bool isWatched(int fd);

    std::string suffix_;
    std::mutex mutex_;  // guards watched_ and the bad range, used by reading threads
    std::map<int, std::string> watched_;
    uint64_t badFrom_ = 0;
    uint64_t badLength_ = 0;
    std::vector<PreImage> unsynced_;
    int writes_ = 0;
    int failAt_ = 0;
    int crashAt_ = 0;
    CrashLoss loss_ = CrashLoss::None;
};

// Installs a layer for the lifetime of the object.
class ScopedFileLayer {
public:
    explicit ScopedFileLayer(engine::FileLayer* layer) : previous_(engine::SetFileLayer(layer)) {}
    ~ScopedFileLayer() { engine::SetFileLayer(previous_); }

private:
    engine::FileLayer* previous_;
};

}  // namespace engine_test
