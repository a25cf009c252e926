// The engine's one seam to the operating system for files.
//
// Every read, write, sync and byte-range lock of the engine goes through the current
// FileLayer, so a test can install a double that fails the k-th write or "crashes"
// after it (dropping what was not yet synced) and then check what is left on disk.
// Locks are open-file-description locks (F_OFD_SETLK / F_OFD_SETLKW): they belong to
// one open of the file, so two opens in one process conflict like two Windows handles.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace engine {

enum class LockKind { Read, Write, Unlock };

class FileLayer {
public:
    virtual ~FileLayer() = default;
    // Each returns what the system call returns, with errno set on failure.
    virtual int Open(const std::string& path, int flags, mode_t mode);
    virtual int Close(int fd);
    virtual ssize_t ReadAt(int fd, void* buf, size_t n, uint64_t offset);
    virtual ssize_t WriteAt(int fd, const void* buf, size_t n, uint64_t offset);
    virtual int Sync(int fd);
    virtual int Truncate(int fd, uint64_t size);
    virtual int64_t Size(int fd);  // -1 on failure
    virtual int Lock(int fd, LockKind kind, uint64_t start, uint64_t length, bool wait);
    virtual int Link(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
    virtual int SyncFolder(const std::string& folder);
};

// The layer in use; the plain POSIX one unless a test installed another.
FileLayer& Files();
// Installs `layer` (nullptr: the POSIX one again); returns the previous one.
FileLayer* SetFileLayer(FileLayer* layer);
bool FileLayerReplaced();  // a layer other than the POSIX one is installed

// One open file: closes on destruction, turns failures into engine failures that name
// the file. `name` is the path as shown in messages.
class File {
public:
    File() = default;
    File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Opens read-write; returns errno (0 on success) so callers can tell a refused
    // open (EACCES, EPERM, EROFS) from other failures.
    static int Open(const std::string& path, bool create, File& out);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& name() const { return name_; }
    void close();

    // Reads up to n bytes; returns how many were there (short only at end of file).
    size_t readSome(void* buf, size_t n, uint64_t offset) const;
    void readExact(void* buf, size_t n, uint64_t offset) const;  // short read: failure
    void writeExact(const void* buf, size_t n, uint64_t offset);
    void sync();
    void truncate(uint64_t size);
    uint64_t size() const;
    // Whether `path` names this open file now: the name may have been removed since, or
    // given to another file.
    bool isNamed(const std::string& path) const;

    // One try; false when another open holds a conflicting lock.
    bool tryLock(LockKind kind, uint64_t start, uint64_t length);
    // Waits till the range is free of conflicting locks (write locks by default).
    void waitLock(uint64_t start, uint64_t length, LockKind kind = LockKind::Write);
    void unlock(uint64_t start, uint64_t length);

private:
    int fd_ = -1;
    std::string name_;
};

}  // namespace engine
