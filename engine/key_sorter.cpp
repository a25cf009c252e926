#include "engine/key_sorter.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "engine/failure.h"

namespace engine {
namespace {

constexpr size_t kSmallBucket = 24;
constexpr size_t kRunReadBuffer = 1 << 20;

void swapRecords(uint8_t* a, uint8_t* b, size_t width, uint8_t* tmp) {
    std::memcpy(tmp, a, width);
    std::memcpy(a, b, width);
    std::memcpy(b, tmp, width);
}

void insertionSort(uint8_t* data, size_t n, size_t width, size_t depth, uint8_t* tmp) {
    for (size_t i = 1; i < n; ++i) {
        uint8_t* rec = data + i * width;
        if (std::memcmp(rec - width + depth, rec + depth, width - depth) <= 0) continue;
        std::memcpy(tmp, rec, width);
        size_t j = i;
        while (j > 0 && std::memcmp(data + (j - 1) * width + depth, tmp + depth, width - depth) > 0) {
            std::memcpy(data + j * width, data + (j - 1) * width, width);
            --j;
        }
        std::memcpy(data + j * width, tmp, width);
    }
}

// American flag sort: counts the byte at `depth`, permutes the records into their
// buckets in place, then sorts each bucket on the next byte.
void radixSort(uint8_t* data, size_t n, size_t width, size_t depth, uint8_t* tmp) {
    for (;;) {
        if (n <= kSmallBucket) {
            if (n > 1) insertionSort(data, n, width, depth, tmp);
            return;
        }
        if (depth >= width) return;
        size_t count[256] = {};
        for (size_t i = 0; i < n; ++i) ++count[data[i * width + depth]];
        if (count[data[depth]] == n) {  // one bucket: nothing to move at this byte
            ++depth;
            continue;
        }
        size_t next[256], end[256];
        size_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            next[b] = sum;
            sum += count[b];
            end[b] = sum;
        }
        for (int b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                uint8_t* rec = data + next[b] * width;
                uint8_t v = rec[depth];
                if (v == b) {
                    ++next[b];
                } else {
                    swapRecords(rec, data + next[v] * width, width, tmp);
                    ++next[v];
                }
            }
        }
        size_t start = 0;
        for (int b = 0; b < 256; ++b) {
            if (count[b] > 1) radixSort(data + start * width, count[b], width, depth + 1, tmp);
            start += count[b];
        }
        return;
    }
}

}  // namespace

void SortRecords(uint8_t* data, size_t n, size_t width) {
    std::vector<uint8_t> tmp(width);
    radixSort(data, n, width, 0, tmp.data());
}

// One sorted run in a temporary file, read back through a buffer.
struct KeySorter::Run {
    File file;
    uint64_t records = 0;
    uint64_t readRecords = 0;
    std::vector<uint8_t> buf;
    size_t bufRecords = 0;
    size_t pos = 0;

    const uint8_t* current(size_t width) const { return buf.data() + pos * width; }
    bool advance(size_t width) {
        if (++pos < bufRecords) return true;
        return refill(width);
    }
    bool refill(size_t width) {
        uint64_t left = records - readRecords;
        if (left == 0) return false;
        size_t want = std::min<uint64_t>(left, kRunReadBuffer / width);
        buf.resize(want * width);
        file.readExact(buf.data(), buf.size(), readRecords * width);
        readRecords += want;
        bufRecords = want;
        pos = 0;
        return true;
    }
};

KeySorter::KeySorter(uint16_t keyLength, size_t memoryBudget, std::string tempFolder)
    : keyLength_(keyLength),
      width_(keyLength + 4u),
      tempFolder_(std::move(tempFolder)),
      capacity_(std::max<size_t>(memoryBudget / width_, 1024)) {}

KeySorter::~KeySorter() = default;

void KeySorter::makeRoom() {
    if (slots_ < capacity_) {  // small tables never pay for the whole budget
        slots_ = std::min(capacity_, std::max<size_t>(slots_ * 2, 4096));
        buffer_.resize(slots_ * width_);
        return;
    }
    spill();
}

void KeySorter::spill() {
    SortRecords(buffer_.data(), used_, width_);
    auto run = std::make_unique<Run>();
    std::string folder = tempFolder_.empty() ? std::filesystem::temp_directory_path().string()
                                             : tempFolder_;
    int fd = Files().Open(folder, O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) FailIo(folder, "cannot create a temporary file for sorting", errno);
    run->file = File(fd, folder + "/(sort run)");
    run->file.writeExact(buffer_.data(), used_ * width_, 0);
    run->records = used_;
    runs_.push_back(std::move(run));
    used_ = 0;
}

void KeySorter::finish() {
    if (runs_.empty()) {
        if (used_ > 0) SortRecords(buffer_.data(), used_, width_);
        readPos_ = 0;
        return;
    }
    if (used_ > 0) spill();
    buffer_.clear();
    buffer_.shrink_to_fit();
    slots_ = 0;
    merging_ = true;
    for (auto& r : runs_)
        if (r->refill(width_)) heap_.push_back(r.get());
    auto greater = [w = width_](const Run* a, const Run* b) {
        return std::memcmp(a->current(w), b->current(w), w) > 0;
    };
    std::make_heap(heap_.begin(), heap_.end(), greater);
}

bool KeySorter::nextMerged(const uint8_t*& record) {
    auto greater = [w = width_](const Run* a, const Run* b) {
        return std::memcmp(a->current(w), b->current(w), w) > 0;
    };
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), greater);
    Run* r = heap_.back();
    mergedRecord_.assign(r->current(width_), r->current(width_) + width_);
    if (r->advance(width_))
        std::push_heap(heap_.begin(), heap_.end(), greater);
    else
        heap_.pop_back();
    record = mergedRecord_.data();  // stays valid until the next call
    return true;
}

bool KeySorter::next(const uint8_t*& key, uint32_t& recno) {
    const uint8_t* record;
    if (merging_) {
        if (!nextMerged(record)) return false;
    } else {
        if (readPos_ >= used_) return false;
        record = buffer_.data() + readPos_ * width_;
        ++readPos_;
    }
    key = record;
    recno = bytes::GetBE32(record + keyLength_);
    return true;
}

}  // namespace engine
