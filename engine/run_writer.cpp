/*
 * Writes a sorted round to a temporary file as a packed run. Each block's packed size is measured
 * on several threads, and a running sum turns those sizes into file offsets. Blocks are then
 * packed in batches that fit the lent buffer and written one batch at a time. The last batch's
 * write goes to a started thread, or runs here when none starts. finish() joins that write, hands
 * over the run and rethrows any stored failure.
 */
#include "engine/run_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {

RunWriter::~RunWriter() {
    if (thread_.joinable()) thread_.join();
}

void RunWriter::write(const uint8_t* recs, size_t records, size_t width, uint32_t firstRecord,
                      uint8_t* pack, size_t packBytes, unsigned threadCount,
                      const std::string& folder) {
    auto run = std::make_unique<PackedRun>();
    run->file = OpenTemporaryRunFile(folder);
    // Rounds up: 2500 records make 3 blocks.
    const size_t blocks = (records + kPackedBlockRecords - 1) / kPackedBlockRecords;
    // Keeps between 1 and `blocks` threads, so even zero records uses one thread.
    const unsigned threads =
        static_cast<unsigned>(std::clamp<size_t>(threadCount, 1, std::max<size_t>(blocks, 1)));
    std::vector<uint64_t> at(blocks + 1, 0);  // where each block starts
    std::pair<uint64_t, size_t> last{0, 0};   // the last write: where, how many bytes
    RunOnThreads(starter_, threads, [&](unsigned t) {
        for (size_t b = blocks * t / threads; b < blocks * (t + 1) / threads; ++b)
            at[b + 1] = PackedBlockBytes(recs, records, width, b);
    });
    // Block sizes 100 and 80 become offsets 0, 100 and 180, where 180 is the total.
    for (size_t b = 0; b < blocks; ++b) at[b + 1] += at[b];
    for (size_t from = 0; from < blocks;) {
        // A batch takes at least one block, then more while its bytes still fit `packBytes`.
        size_t to = from + 1;
        while (to < blocks && at[to + 1] - at[from] <= packBytes) ++to;
        RunOnThreads(starter_, threads, [&](unsigned t) {
            const size_t n = to - from;
            for (size_t b = from + n * t / threads; b < from + n * (t + 1) / threads; ++b)
                PackBlock(recs, records, width, b, pack + (at[b] - at[from]));
        });
        // Earlier batches are written at once because the next batch packs over the same buffer.
        if (to < blocks) run->file.writeExact(pack, static_cast<size_t>(at[to] - at[from]), at[from]);
        else last = {at[from], static_cast<size_t>(at[to] - at[from])};
        from = to;
    }
    run->blockAt.assign(at.begin(), at.end() - 1);
    run->blockFirst.resize(blocks * width);
    for (size_t b = 0; b < blocks; ++b)
        std::memcpy(run->blockFirst.data() + b * width, recs + b * kPackedBlockRecords * width, width);
    run->packedBytes = at[blocks];
    run_ = std::move(run);
    firstRecord_ = firstRecord;
    // Reads only `pack`, so `recs` may go once write() returns.
    auto lastWrite = [this, file = &run_->file, pack, last] {
        try {
            file->writeExact(pack, last.second, last.first);
        } catch (...) {
            failure_ = std::current_exception();
        }
    };
    if (!TryStart(starter_, thread_, lastWrite)) lastWrite();
}

std::unique_ptr<PackedRun> RunWriter::finish() {
    if (thread_.joinable()) thread_.join();
    std::unique_ptr<PackedRun> run = std::move(run_);
    // Clearing `failure_` keeps a later finish() from rethrowing it again.
    if (std::exception_ptr failed = std::exchange(failure_, nullptr)) std::rethrow_exception(failed);
    return run;
}

}  // namespace engine
