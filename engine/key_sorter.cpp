#include "engine/key_sorter.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "engine/failure.h"

namespace engine {
namespace {

constexpr size_t kChunkRecords = 1 << 17;  // a chunk and its items stay in cache
constexpr size_t kRunReadBuffer = 1 << 20;
constexpr size_t kRunWriteBuffer = 1 << 20;
constexpr size_t kWarmBytes = 4u << 20;  // smaller buffers are not worth a thread

// The 8 bytes at `p` as a number whose order is their byte order.
uint64_t word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Byte order of two distinct records of `width` bytes, 8 bytes at a time (the last
// word may overlap the one before; those bytes are equal then).
bool recordLess(const uint8_t* x, const uint8_t* y, size_t width) {
    if (width < 8) return std::memcmp(x, y, width) < 0;
    for (size_t i = 0; i + 8 < width; i += 8) {
        uint64_t a = word(x + i), b = word(y + i);
        if (a != b) return a < b;
    }
    return word(x + width - 8) < word(y + width - 8);
}

}  // namespace

// One sorted sequence of records: a chunk of the buffer, or a run in a temporary
// file read back through a buffer.
struct KeySorter::Run {
    const uint8_t* mem = nullptr;  // memory run
    File file;                     // file run
    uint64_t records = 0;
    uint64_t loaded = 0;  // records read (file) or handed out (memory) before `pos`
    std::vector<uint8_t> buf;
    size_t bufRecords = 0;
    size_t pos = 0;

    const uint8_t* current(size_t width) const {
        return (mem ? mem : buf.data()) + pos * width;
    }
    bool advance(size_t width) {
        if (++pos < bufRecords) return true;
        return refill(width);
    }
    bool refill(size_t width) {
        if (mem) {
            if (loaded == records) return false;
            loaded = bufRecords = records;  // the whole run is there already
            pos = 0;
            return true;
        }
        uint64_t left = records - loaded;
        if (left == 0) return false;
        size_t want = std::min<uint64_t>(left, std::max<size_t>(kRunReadBuffer / width, 1));
        buf.resize(want * width);
        file.readExact(buf.data(), buf.size(), loaded * width);
        loaded += want;
        bufRecords = want;
        pos = 0;
        return true;
    }
};

// Merges runs with a tree of losers: each inner node keeps the run that lost the match
// there, so moving on costs one comparison per level. Each run's current record is
// represented by its first 8 bytes as a number; most matches end there.
class KeySorter::Merger {
public:
    Merger(std::vector<Run*> runs, size_t width) : width_(width), runs_(std::move(runs)) {
        leaves_ = 1;
        while (leaves_ < runs_.size()) leaves_ *= 2;
        runs_.resize(leaves_, nullptr);
        head_.assign(leaves_, 0);
        done_.assign(leaves_, true);
        for (size_t i = 0; i < runs_.size(); ++i)
            if (runs_[i] && runs_[i]->refill(width_)) load(i);
        tree_.assign(leaves_, 0);
        tree_[0] = build(1);
    }
    // The smallest current record, or nullptr when all runs are done; `pop` moves on.
    const uint8_t* top() const {
        size_t w = tree_[0];
        return done_[w] ? nullptr : runs_[w]->current(width_);
    }
    void pop() {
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

private:
    void load(size_t i) {
        done_[i] = false;
        head_[i] = width_ >= 8 ? word(runs_[i]->current(width_)) : 0;
    }
    bool beats(size_t a, size_t b) const {
        if (done_[a]) return false;
        if (done_[b]) return true;
        if (head_[a] != head_[b]) return head_[a] < head_[b];
        return recordLess(runs_[a]->current(width_), runs_[b]->current(width_), width_);
    }
    // The winner below `node`; the losers go into the inner nodes on the way.
    size_t build(size_t node) {
        if (node >= leaves_) return node - leaves_;
        size_t a = build(2 * node), b = build(2 * node + 1);
        if (beats(a, b)) {
            tree_[node] = b;
            return a;
        }
        tree_[node] = a;
        return b;
    }

    size_t width_;
    std::vector<Run*> runs_;      // padded with empty places up to a power of two
    std::vector<uint64_t> head_;  // first 8 bytes of each run's current record
    std::vector<bool> done_;
    std::vector<size_t> tree_;    // [0] the winner, [1..] the losers of the matches
    size_t leaves_ = 1;
};

KeySorter::KeySorter(uint16_t keyLength, size_t memoryBudget, std::string tempFolder,
                     size_t expected)
    : keyLength_(keyLength),
      width_(keyLength + 4u),
      tempFolder_(std::move(tempFolder)),
      expected_(expected),
      threads_(ChunkSortPool::threadsHere()) {
    size_t scratch = threads_ * ChunkScratch::bytesFor(kChunkRecords, width_);
    capacity_ = std::max<size_t>((memoryBudget > scratch ? memoryBudget - scratch : 0) / width_,
                                 kChunkRecords);
}

KeySorter::~KeySorter() = default;

void KeySorter::reachMark() {
    if (used_ > queued_ && used_ % kChunkRecords == 0) {
        // A full chunk: from the second one on, sorted while the caller goes on.
        if (!pool_ && used_ > kChunkRecords) pool_ = std::make_unique<ChunkSortPool>(width_, threads_);
        if (pool_) {
            for (; queued_ < used_; queued_ += kChunkRecords)
                pool_->submit(records_.data() + queued_ * width_, kChunkRecords);
        }
    }
    if (used_ == slots_) makeRoom();
    size_t chunkEnd = (used_ / kChunkRecords + 1) * kChunkRecords;
    mark_ = std::min(slots_, chunkEnd);
}

void KeySorter::makeRoom() {
    if (slots_ < capacity_) {  // small tables never pay for the whole budget
        size_t grown = std::min(capacity_, std::max({slots_ * 2, expected_ + 1, size_t(4096)}));
        if (pool_) pool_->wait();  // it works in the old buffer
        LargeBuffer bigger(grown * width_);
        if (bigger.size() >= kWarmBytes) bigger.warmInBackground();
        if (used_) std::memcpy(bigger.data(), records_.data(), used_ * width_);
        records_ = std::move(bigger);
        slots_ = grown;
        return;
    }
    spill();
}

// Sorts each chunk of the buffer not sorted yet, and makes every chunk a memory run.
void KeySorter::sortChunks() {
    if (pool_) {
        for (; queued_ < used_; queued_ += std::min(kChunkRecords, used_ - queued_))
            pool_->submit(records_.data() + queued_ * width_, std::min(kChunkRecords, used_ - queued_));
        pool_->wait();
    } else {
        ChunkScratch scratch;
        for (; queued_ < used_; queued_ += std::min(kChunkRecords, used_ - queued_))
            scratch.sort(records_.data() + queued_ * width_, std::min(kChunkRecords, used_ - queued_), width_);
    }
    memoryRuns_.clear();
    for (size_t start = 0; start < used_; start += kChunkRecords) {
        auto run = std::make_unique<Run>();
        run->mem = records_.data() + start * width_;
        run->records = std::min(kChunkRecords, used_ - start);
        memoryRuns_.push_back(std::move(run));
    }
}

void KeySorter::spill() {
    sortChunks();
    std::vector<Run*> chunks;
    for (auto& r : memoryRuns_) chunks.push_back(r.get());
    Merger merger(std::move(chunks), width_);

    auto run = std::make_unique<Run>();
    std::string folder = tempFolder_.empty() ? std::filesystem::temp_directory_path().string()
                                             : tempFolder_;
    int fd = Files().Open(folder, O_TMPFILE | O_RDWR, 0600);
    if (fd < 0) FailIo(folder, "cannot create a temporary file for sorting", errno);
    run->file = File(fd, folder + "/(sort run)");
    std::vector<uint8_t> out(kRunWriteBuffer / width_ * width_ + width_);
    size_t filled = 0;
    uint64_t offset = 0;
    while (const uint8_t* r = merger.top()) {
        std::memcpy(out.data() + filled, r, width_);
        filled += width_;
        merger.pop();
        if (filled >= kRunWriteBuffer) {
            run->file.writeExact(out.data(), filled, offset);
            offset += filled;
            filled = 0;
        }
    }
    if (filled) run->file.writeExact(out.data(), filled, offset);
    run->records = used_;
    fileRuns_.push_back(std::move(run));
    memoryRuns_.clear();
    used_ = queued_ = 0;
}

void KeySorter::finish() {
    std::vector<Run*> runs;
    if (fileRuns_.empty()) {
        sortChunks();  // everything fit: merge the chunks straight from memory
        for (auto& r : memoryRuns_) runs.push_back(r.get());
    } else {
        if (used_ > 0) spill();
        pool_.reset();
        records_ = LargeBuffer();
        slots_ = 0;
        for (auto& r : fileRuns_) runs.push_back(r.get());
    }
    merger_ = std::make_unique<Merger>(std::move(runs), width_);
    popDue_ = false;
}

bool KeySorter::nextRecord(const uint8_t*& key, uint32_t& recno) {
    // The record handed out last is left in place until now, so that it needs no copy.
    if (popDue_) merger_->pop();
    const uint8_t* record = merger_->top();
    popDue_ = record != nullptr;
    if (!record) return false;
    key = record;
    recno = bytes::GetBE32(record + keyLength_);
    return true;
}

}  // namespace engine
