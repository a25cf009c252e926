/*
 * Builds and inspects files for engine tests. It provides a temporary folder that deletes itself,
 * and dBASE III tables made from an encoded header followed by blank-padded records. Its readers
 * for tag keys and names turn engine failures into test failures. It also copies raw files, runs
 * shell commands, and takes fcntl open-file-description locks on a descriptor of its own, so a
 * probe or a held byte acts like another program next to the engine's locks.
 */
#include "tests/support/engine_fixtures.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/cdx_index.h"
#include "engine/dbf_header.h"
#include "engine/failure.h"

namespace engine_test {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder; it needs a
    // writable, NUL-terminated buffer, hence the vector copy.
    std::string base = std::filesystem::temp_directory_path().string() + "/vorpex-engine-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload is used so a failed removal is ignored rather than reported from a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string WriteTable(const std::string& dir, const std::string& name,
                       const std::vector<FieldSpec>& fields,
                       const std::vector<std::vector<std::string>>& rows,
                       const std::vector<size_t>& deleted) {
    std::vector<engine::DbfField> descriptors;
    for (const auto& f : fields) {
        engine::DbfField d;
        d.name = f.name;
        d.type = f.type;
        d.length = static_cast<uint8_t>(f.length);
        descriptors.push_back(d);
    }
    std::vector<uint8_t> out =
        engine::EncodeDbfHeader(descriptors, static_cast<uint32_t>(rows.size()), 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        bool isDeleted = std::find(deleted.begin(), deleted.end(), r) != deleted.end();
        // Each record starts with one flag byte: '*' marks it deleted and a space marks it live.
        out.push_back(isDeleted ? '*' : ' ');
        for (size_t i = 0; i < fields.size(); ++i) {
            // A missing value becomes blanks, and resize pads with spaces or cuts to the field
            // width: "SMITH" in a width-8 field becomes "SMITH   ".
            std::string v = i < rows[r].size() ? rows[r][i] : std::string{};
            v.resize(static_cast<size_t>(fields[i].length), ' ');
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    out.push_back(0x1A);
    std::string path = dir + "/" + name;
    WriteFileBytes(path, out);
    return path;
}

uint64_t RecordOffset(const std::string& path, uint32_t recno) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 12> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    EXPECT_TRUE(in) << path;
    // Header bytes 8-9 and 10-11 hold the header length and record length, little-endian; with a
    // header of 97, records of 21 and recno 3, the record starts at 97 + 2*21 = 139.
    const unsigned headerLength = head[8] | head[9] << 8, recordLength = head[10] | head[11] << 8;
    return headerLength + uint64_t(recno - 1) * recordLength;
}

std::string WriteLastTable(const std::string& dir, const std::string& name,
                           const std::vector<std::string>& values, int width) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& v : values) rows.push_back({v});
    return WriteTable(dir, name, {{"LAST", 'C', width}}, rows);
}

std::vector<std::pair<std::string, uint32_t>> ReadTagKeys(const std::string& cdxPath,
                                                          const std::string& tag) {
    std::vector<std::pair<std::string, uint32_t>> keys;
    try {
        // An engine Failure becomes a non-fatal test failure that carries its description and
        // detail, so the test goes on running.
        keys = engine::ReadAllTagKeys(cdxPath, tag);
    } catch (const engine::Failure& f) {
        ADD_FAILURE() << "reading tag " << tag << " of " << cdxPath << ": "
                      << f.error().description << ": " << f.error().detail;
    }
    return keys;
}

std::vector<std::string> ReadTagNames(const std::string& cdxPath) {
    std::vector<std::string> names;
    try {
        names = engine::ReadAllTagNames(cdxPath);
    } catch (const engine::Failure& f) {
        ADD_FAILURE() << "reading tags of " << cdxPath << ": " << f.error().description << ": "
                      << f.error().detail;
    }
    return names;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    // Owner read and write are added so that a copy of a read-only source can still be written to
    // and removed with the folder.
    std::filesystem::permissions(to, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {-1, {}};
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) output.append(buf.data(), n);
    int status = ::pclose(p);
    return {status, output};
}

LockProbe ProbeLock(const std::string& path, off_t start, off_t length, short type) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    // F_OFD_GETLK rewrites fl to describe a conflicting lock, or sets l_type to F_UNLCK when the
    // requested lock could be taken.
    EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &fl), 0) << path;
    if (fd >= 0) ::close(fd);
    return {fl.l_type, fl.l_start, fl.l_len};
}

HeldByte::HeldByte(const std::string& path, uint64_t offset)
    : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    // F_OFD_SETLK does not wait and fails when another open file description holds the byte; the
    // lock lasts as long as fd_ stays open, so release() only closes it.
    EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &fl), 0) << path;
}

void HeldByte::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace engine_test
