// Helpers for tests that need tables: a temporary folder that removes itself, tiny
// .dbf files written with given fields and rows, and a tag's keys read back.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine_test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct FieldSpec {
    std::string name;
    char type = 'C';
    int length = 10;
};

// Writes a dBASE III table `name` in `dir` with `fields` and `rows` (one value per
// field, blank-padded or cut to the field's width); the rows whose indexes (from 0)
// are in `deleted` carry the deletion flag. Returns the file's path.
std::string WriteTable(const std::string& dir, const std::string& name,
                       const std::vector<FieldSpec>& fields,
                       const std::vector<std::vector<std::string>>& rows,
                       const std::vector<size_t>& deleted = {});

// A table with one character field LAST of `width` holding `values`.
std::string WriteLastTable(const std::string& dir, const std::string& name,
                           const std::vector<std::string>& values, int width = 20);

// Where record `recno` (from 1) of the table at `path` starts in its file.
uint64_t RecordOffset(const std::string& path, uint32_t recno);

// Every (key, record number) of tag `tag` in the index file, in tag order; the keys at
// full width. Fails the running test (and returns what was read) when the tag is
// missing or damaged.
std::vector<std::pair<std::string, uint32_t>> ReadTagKeys(const std::string& cdxPath,
                                                          const std::string& tag);

// Names of the tags in the index file in creation order (header offset order).
std::vector<std::string> ReadTagNames(const std::string& cdxPath);

// Whole file contents.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void CopyFile(const std::string& from, const std::string& to);

// Runs `command` in a shell; returns its exit status and standard output.
std::pair<int, std::string> RunCommand(const std::string& command);

// The lock another program finds on the bytes [start, start + length) of `path` when
// it asks for a lock of kind `type` (F_WRLCK, F_RDLCK): F_UNLCK when it would get it,
// else the holder's kind and range. Asked past the engine's file layer.
struct LockProbe {
    short type;
    off_t start;
    off_t length;
};
LockProbe ProbeLock(const std::string& path, off_t start, off_t length, short type = F_WRLCK);

// Another program's open of an existing file `path` holding a write lock (OFD) on byte
// `offset` till release() or the end of the object. Fails the running test when the
// file cannot be opened or the byte is locked already.
class HeldByte {
public:
    HeldByte(const std::string& path, uint64_t offset);
    ~HeldByte() { release(); }
    HeldByte(const HeldByte&) = delete;
    HeldByte& operator=(const HeldByte&) = delete;
    void release();

private:
    int fd_ = -1;
};

}  // namespace engine_test
