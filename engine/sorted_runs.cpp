#include "engine/sorted_runs.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>

#include "engine/byte_order.h"
#include "engine/failure.h"

namespace engine {
namespace {

constexpr size_t kBlockHeader = 8;  // body bytes, records: 32 bits each, little-endian

// The 8 bytes at `p` as a number whose order is their byte order.
uint64_t word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The system's temporary folder as the C++ library names it (the first of these
// variables that is set and not empty, else /tmp), unchecked: the open of a run file
// says what is wrong with it, naming it.
std::string systemTempFolder() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "/tmp";
}

}  // namespace

// 8 bytes at a time (the last word may overlap the one before; those bytes are equal
// then).
bool RecordLess(const uint8_t* x, const uint8_t* y, size_t width) {
    if (width < 8) return std::memcmp(x, y, width) < 0;
    for (size_t i = 0; i + 8 < width; i += 8) {
        uint64_t a = word(x + i), b = word(y + i);
        if (a != b) return a < b;
    }
    return word(x + width - 8) < word(y + width - 8);
}

bool SortedRun::refill(size_t width) {
    if (!mem) return decodeNext(width);
    if (loaded == records) return false;
    loaded = bufRecords = records;  // the whole run is there already
    pos = 0;
    return true;
}

// The next record decoded over the one before, whose leading bytes it shares.
bool SortedRun::decodeNext(size_t width) {
    auto damaged = [&] { FailIo(file ? file->name() : std::string(), "a sort run is damaged", EIO); };
    bool first = false;
    if (blockLeft_ == 0) {
        if (packed == packedEnd) return false;
        if (size_t(packedEnd - packed) < kBlockHeader) damaged();
        const uint32_t body = bytes::GetLE32(packed), n = bytes::GetLE32(packed + 4);
        packed += kBlockHeader;
        if (n == 0 || n > kPackedBlockRecords || body > n * (width + 1) ||
            body > size_t(packedEnd - packed))
            damaged();
        blockEnd_ = packed + body;
        blockLeft_ = n;
        first = true;
        buf.resize(width);
    }
    const size_t shared = packed < blockEnd_ ? *packed++ : width;
    if (shared >= width || (first && shared != 0) || size_t(blockEnd_ - packed) < width - shared)
        damaged();
    std::memcpy(buf.data() + shared, packed, width - shared);
    packed += width - shared;
    if (--blockLeft_ == 0 && packed != blockEnd_) damaged();
    bufRecords = 1;
    pos = 0;
    return true;
}

size_t PackedBlockBytes(const uint8_t* records, size_t n, size_t width, size_t block) {
    const size_t first = block * kPackedBlockRecords, count = std::min(kPackedBlockRecords, n - first);
    const uint8_t* r = records + first * width;
    size_t bytes = kBlockHeader + 1 + width;
    for (size_t i = 1; i < count; ++i) {
        r += width;
        bytes += 1 + width - bytes::SharedPrefix(r, r - width, static_cast<uint32_t>(width - 1));
    }
    return bytes;
}

uint8_t* PackBlock(const uint8_t* records, size_t n, size_t width, size_t block, uint8_t* out) {
    const size_t first = block * kPackedBlockRecords, count = std::min(kPackedBlockRecords, n - first);
    uint8_t* p = out + kBlockHeader;
    const uint8_t* r = records + first * width;
    *p++ = 0;  // the first record of a block shares nothing
    std::memcpy(p, r, width);
    p += width;
    for (size_t i = 1; i < count; ++i) {
        r += width;
        const size_t shared = bytes::SharedPrefix(r, r - width, static_cast<uint32_t>(width - 1));
        *p++ = static_cast<uint8_t>(shared);
        std::memcpy(p, r + shared, width - shared);
        p += width - shared;
    }
    bytes::PutLE32(out, static_cast<uint32_t>(p - out - kBlockHeader));
    bytes::PutLE32(out + 4, static_cast<uint32_t>(count));
    return p;
}

File OpenTemporaryRunFile(const std::string& folder) {
    const std::string where = folder.empty() ? systemTempFolder() : folder;
    int fd = Files().Open(where, O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) FailIo(where, "cannot create a temporary file for sorting", errno);
    return File(fd, where + "/(sort run)");
}

RunMerger::RunMerger(std::vector<SortedRun*> runs, size_t width)
    : width_(width), runs_(std::move(runs)) {
    while (leaves_ < runs_.size()) leaves_ *= 2;
    runs_.resize(leaves_, nullptr);
    head_.assign(leaves_, 0);
    done_.assign(leaves_, true);
    for (size_t i = 0; i < runs_.size(); ++i)
        if (runs_[i] && (runs_[i]->pos < runs_[i]->bufRecords || runs_[i]->refill(width_))) load(i);
    tree_.assign(leaves_, 0);
    tree_[0] = build(1);
}

void RunMerger::pop() {
    size_t w = tree_[0];
    if (runs_[w]->advance(width_))
        load(w);
    else
        done_[w] = true;
    for (size_t node = (w + leaves_) / 2; node > 0; node /= 2) {
        if (beats(tree_[node], w)) std::swap(tree_[node], w);
    }
    tree_[0] = w;
}

void RunMerger::load(size_t i) {
    done_[i] = false;
    head_[i] = width_ >= 8 ? word(runs_[i]->current(width_)) : 0;
}

bool RunMerger::beats(size_t a, size_t b) const {
    if (done_[a]) return false;
    if (done_[b]) return true;
    if (head_[a] != head_[b]) return head_[a] < head_[b];
    return RecordLess(runs_[a]->current(width_), runs_[b]->current(width_), width_);
}

// The winner below `node`; the losers go into the inner nodes on the way.
size_t RunMerger::build(size_t node) {
    if (node >= leaves_) return node - leaves_;
    size_t a = build(2 * node), b = build(2 * node + 1);
    if (beats(a, b)) {
        tree_[node] = b;
        return a;
    }
    tree_[node] = a;
    return b;
}

}  // namespace engine
