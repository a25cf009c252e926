#include "engine/key_sorter.h"

#include <algorithm>

#include "engine/failure.h"

namespace engine {
namespace {

constexpr size_t kChunkRecords = 1 << 17;  // a chunk and its items stay in cache
constexpr size_t kRunWriteBuffer = 1 << 20;
constexpr size_t kWarmBytes = 4u << 20;  // smaller buffers are not worth a thread

}  // namespace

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
        auto run = std::make_unique<SortedRun>();
        run->mem = records_.data() + start * width_;
        run->records = std::min(kChunkRecords, used_ - start);
        memoryRuns_.push_back(std::move(run));
    }
}

void KeySorter::spill() {
    sortChunks();
    std::vector<SortedRun*> chunks;
    for (auto& r : memoryRuns_) chunks.push_back(r.get());
    RunMerger merger(std::move(chunks), width_);

    auto run = std::make_unique<SortedRun>();
    run->file = OpenTemporaryRunFile(tempFolder_);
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
    std::vector<SortedRun*> runs;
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
    merger_ = std::make_unique<RunMerger>(std::move(runs), width_);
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
