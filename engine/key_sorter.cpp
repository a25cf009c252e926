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
constexpr size_t kPrefixBytes = 8;
constexpr int kDigitBits = 11;

struct Item {
    uint64_t prefix;
    uint64_t index;
};

// Sorts the `n` records at `recs` in place. `items`, `scratch` and `out` are reused
// between chunks so that sorting allocates nothing per chunk.
void sortChunk(uint8_t* recs, size_t n, size_t width, std::vector<Item>& items,
               std::vector<Item>& scratch, std::vector<uint8_t>& out) {
    const size_t prefixBytes = std::min(kPrefixBytes, width);
    items.resize(n);
    scratch.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t p = 0;
        const uint8_t* r = recs + i * width;
        for (size_t b = 0; b < prefixBytes; ++b) p = (p << 8) | r[b];
        items[i] = {p << (8 * (kPrefixBytes - prefixBytes)), i};
    }
    // Stable LSD radix sort on the prefix, from the lowest digit.
    size_t count[size_t(1) << kDigitBits];
    const uint64_t mask = (uint64_t(1) << kDigitBits) - 1;
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(std::begin(count), std::end(count), 0);
        for (size_t i = 0; i < n; ++i) ++count[(items[i].prefix >> shift) & mask];
        if (count[(items[0].prefix >> shift) & mask] == n) continue;  // one digit value
        size_t sum = 0;
        for (size_t& c : count) {
            size_t v = c;
            c = sum;
            sum += v;
        }
        for (size_t i = 0; i < n; ++i) scratch[count[(items[i].prefix >> shift) & mask]++] = items[i];
        items.swap(scratch);
    }
    // Equal prefixes: order by the remaining bytes (record number included). The
    // stable passes left equal keys in arrival order, which is record order already.
    if (prefixBytes < width) {
        const size_t rest = width - prefixBytes;
        auto less = [&](const Item& a, const Item& b) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix;
            return std::memcmp(recs + a.index * width + prefixBytes,
                               recs + b.index * width + prefixBytes, rest) < 0;
        };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && items[j].prefix == items[i].prefix) ++j;
            if (j - i > 1 && !std::is_sorted(items.begin() + i, items.begin() + j, less))
                std::sort(items.begin() + i, items.begin() + j, less);
            i = j;
        }
    }
    out.resize(n * width);
    for (size_t i = 0; i < n; ++i) std::memcpy(&out[i * width], recs + items[i].index * width, width);
    std::memcpy(recs, out.data(), n * width);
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

// Merges runs with a binary heap keyed on each run's current record.
class KeySorter::Merger {
public:
    Merger(std::vector<Run*> runs, size_t width) : width_(width) {
        for (Run* r : runs)
            if (r->refill(width_)) heap_.push_back(r);
        for (size_t i = heap_.size() / 2; i-- > 0;) siftDown(i);
    }
    // The smallest current record, or nullptr when all runs are done; `pop` moves on.
    const uint8_t* top() const { return heap_.empty() ? nullptr : heap_[0]->current(width_); }
    void pop() {
        if (!heap_[0]->advance(width_)) {
            heap_[0] = heap_.back();
            heap_.pop_back();
        }
        if (!heap_.empty()) siftDown(0);
    }

private:
    bool less(size_t a, size_t b) const {
        const uint8_t* x = heap_[a]->current(width_);
        const uint8_t* y = heap_[b]->current(width_);
        if (width_ >= 8) {  // most keys differ in their first 8 bytes
            uint64_t px = __builtin_bswap64(load64(x)), py = __builtin_bswap64(load64(y));
            if (px != py) return px < py;
            return std::memcmp(x + 8, y + 8, width_ - 8) < 0;
        }
        return std::memcmp(x, y, width_) < 0;
    }
    static uint64_t load64(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    void siftDown(size_t i) {
        for (;;) {
            size_t l = 2 * i + 1, r = l + 1, m = i;
            if (l < heap_.size() && less(l, m)) m = l;
            if (r < heap_.size() && less(r, m)) m = r;
            if (m == i) return;
            std::swap(heap_[i], heap_[m]);
            i = m;
        }
    }
    size_t width_;
    std::vector<Run*> heap_;
};

KeySorter::KeySorter(uint16_t keyLength, size_t memoryBudget, std::string tempFolder,
                     size_t expected)
    : keyLength_(keyLength),
      width_(keyLength + 4u),
      tempFolder_(std::move(tempFolder)),
      capacity_(std::max<size_t>(memoryBudget / width_, kChunkRecords)),
      expected_(expected),
      current_(width_) {}

KeySorter::~KeySorter() = default;

void KeySorter::makeRoom() {
    if (slots_ < capacity_) {  // small tables never pay for the whole budget
        size_t grown = std::min(capacity_, std::max({slots_ * 2, expected_ + 1, size_t(4096)}));
        LargeBuffer bigger(grown * width_);
        if (used_) std::memcpy(bigger.data(), records_.data(), used_ * width_);
        records_ = std::move(bigger);
        slots_ = grown;
        return;
    }
    spill();
}

// Sorts each chunk of the buffer and makes it a memory run.
void KeySorter::sortChunks() {
    std::vector<Item> items, scratch;
    std::vector<uint8_t> out;
    memoryRuns_.clear();
    for (size_t start = 0; start < used_; start += kChunkRecords) {
        size_t n = std::min(kChunkRecords, used_ - start);
        uint8_t* recs = records_.data() + start * width_;
        sortChunk(recs, n, width_, items, scratch, out);
        auto run = std::make_unique<Run>();
        run->mem = recs;
        run->records = n;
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
    std::vector<uint8_t> out;
    out.reserve(kRunWriteBuffer + width_);
    uint64_t offset = 0;
    while (const uint8_t* r = merger.top()) {
        out.insert(out.end(), r, r + width_);
        merger.pop();
        if (out.size() >= kRunWriteBuffer) {
            run->file.writeExact(out.data(), out.size(), offset);
            offset += out.size();
            out.clear();
        }
    }
    if (!out.empty()) run->file.writeExact(out.data(), out.size(), offset);
    run->records = used_;
    fileRuns_.push_back(std::move(run));
    memoryRuns_.clear();
    used_ = 0;
}

void KeySorter::finish() {
    std::vector<Run*> runs;
    if (fileRuns_.empty()) {
        sortChunks();  // everything fit: merge the chunks straight from memory
        for (auto& r : memoryRuns_) runs.push_back(r.get());
    } else {
        if (used_ > 0) spill();
        records_ = LargeBuffer();
        slots_ = 0;
        for (auto& r : fileRuns_) runs.push_back(r.get());
    }
    merger_ = std::make_unique<Merger>(std::move(runs), width_);
}

bool KeySorter::next(const uint8_t*& key, uint32_t& recno) {
    const uint8_t* record = merger_ ? merger_->top() : nullptr;
    if (!record) return false;
    std::memcpy(current_.data(), record, width_);
    merger_->pop();
    key = current_.data();
    recno = bytes::GetBE32(current_.data() + keyLength_);
    return true;
}

}  // namespace engine
