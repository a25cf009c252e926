/*
 * Routes every file system call through a replaceable FileLayer and wraps a descriptor in File,
 * which loops over partial reads and writes, repeats interrupted calls and turns other failures
 * into engine I/O failures naming the file. Files() returns the installed layer, or else a POSIX
 * one created once and never freed. File methods call Files() on every operation, so a layer
 * installed by SetFileLayer also applies to files already open.
 */
#include "engine/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "engine/failure.h"

namespace engine {

int FileLayer::Open(const std::string& path, int flags, mode_t mode) {
    // O_CLOEXEC keeps the descriptor, and with it its locks, out of programs this process starts.
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
int FileLayer::Close(int fd) { return ::close(fd); }
ssize_t FileLayer::ReadAt(int fd, void* buf, size_t n, uint64_t offset) {
    return ::pread(fd, buf, n, static_cast<off_t>(offset));
}
ssize_t FileLayer::WriteAt(int fd, const void* buf, size_t n, uint64_t offset) {
    return ::pwrite(fd, buf, n, static_cast<off_t>(offset));
}
int FileLayer::Sync(int fd) { return ::fdatasync(fd); }
int FileLayer::Truncate(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int64_t FileLayer::Size(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}
int FileLayer::Lock(int fd, LockKind kind, uint64_t start, uint64_t length, bool wait) {
    struct flock fl{};
    fl.l_type = kind == LockKind::Read ? F_RDLCK : kind == LockKind::Write ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    int r;
    // A signal interrupting the call repeats it; any other failure returns with errno set for the
    // caller.
    do {
        r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r != 0 && errno == EINTR);
    return r;
}
int FileLayer::Link(const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str());
}
int FileLayer::Unlink(const std::string& path) { return ::unlink(path.c_str()); }
int FileLayer::SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = ::fsync(fd);
    ::close(fd);
    return r;
}

namespace {
// Never destroyed: work areas still open at exit close their files through it while
// static objects are being destroyed.
FileLayer& posixLayer() {
    static FileLayer* layer = new FileLayer;
    return *layer;
}
FileLayer*& currentLayer() {
    static FileLayer* layer = nullptr;
    return layer;
}
}  // namespace

FileLayer& Files() {
    FileLayer* l = currentLayer();
    return l ? *l : posixLayer();
}

FileLayer* SetFileLayer(FileLayer* layer) { return std::exchange(currentLayer(), layer); }

bool FileLayerReplaced() { return currentLayer() != nullptr; }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The current descriptor is closed before taking the other's; the self check keeps a
        // self-move from closing the file it would keep.
        close();
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

File::~File() { close(); }

void File::close() {
    if (fd_ >= 0) Files().Close(fd_);
    // fd_ becomes -1 whatever Close returns, so a second close or the destructor does nothing
    // more.
    fd_ = -1;
}

int File::Open(const std::string& path, bool create, File& out) {
    // With create, O_EXCL makes the open fail when the file already exists; out is assigned only
    // on success, and errno is read before anything else can change it.
    int fd = Files().Open(path, O_RDWR | (create ? O_CREAT | O_EXCL : 0), 0644);
    if (fd < 0) return errno;
    out = File(fd, path);
    return 0;
}

size_t File::readSome(void* buf, size_t n, uint64_t offset) const {
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(buf);
    while (done < n) {
        ssize_t r = Files().ReadAt(fd_, p + done, n - done, offset + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            FailIo(name_, "cannot read", errno);
        }
        // pread may return fewer bytes than asked, so the loop continues where it stopped; 0 means
        // end of file and ends with a short count.
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void File::readExact(void* buf, size_t n, uint64_t offset) const {
    if (readSome(buf, n, offset) != n) FailIo(name_, "unexpected end of file", EIO);
}

void File::writeExact(const void* buf, size_t n, uint64_t offset) {
    size_t done = 0;
    const auto* p = static_cast<const uint8_t*>(buf);
    while (done < n) {
        ssize_t r = Files().WriteAt(fd_, p + done, n - done, offset + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            FailIo(name_, "cannot write", errno);
        }
        // A write of zero bytes would loop for ever, so it is reported as EIO.
        if (r == 0) FailIo(name_, "cannot write", EIO);
        done += static_cast<size_t>(r);
    }
}

void File::sync() {
    if (Files().Sync(fd_) != 0) FailIo(name_, "cannot flush to disk", errno);
}

void File::truncate(uint64_t size) {
    if (Files().Truncate(fd_, size) != 0) FailIo(name_, "cannot set the file size", errno);
}

uint64_t File::size() const {
    int64_t s = Files().Size(fd_);
    if (s < 0) FailIo(name_, "cannot read the file size", errno);
    return static_cast<uint64_t>(s);
}

bool File::isNamed(const std::string& path) const {
    // Compares the device and inode of the open descriptor with those the path names now; it calls
    // the system directly, not through the layer.
    struct stat mine, named;
    return ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

bool File::tryLock(LockKind kind, uint64_t start, uint64_t length) {
    if (Files().Lock(fd_, kind, start, length, false) == 0) return true;
    // fcntl reports a lock held by another open as EAGAIN or EACCES; both mean a refusal, not an
    // error.
    if (errno == EAGAIN || errno == EACCES) return false;
    FailIo(name_, "cannot lock", errno);
}

void File::waitLock(uint64_t start, uint64_t length, LockKind kind) {
    if (Files().Lock(fd_, kind, start, length, true) != 0)
        FailIo(name_, "cannot lock", errno);
}

void File::unlock(uint64_t start, uint64_t length) {
    // fcntl does not fail on unlocking a range that holds no lock, so releasing a range twice does
    // not raise a failure.
    if (Files().Lock(fd_, LockKind::Unlock, start, length, false) != 0)
        FailIo(name_, "cannot unlock", errno);
}

}  // namespace engine
