// A sorted round written to an unnamed temporary file as a packed run, so that the
// next round can be read meanwhile.
//
// write() packs the blocks on several threads into a buffer the caller lends and
// writes them with one write as far as they fit; the last write goes on a thread of its
// own (or here, when none can be started) and finish() waits for it. That thread reads
// the lent buffer only: the sorted records themselves are free once write() returns,
// the lent buffer not before finish(). The destructor waits for a write under way.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "engine/sorted_runs.h"
#include "engine/thread_start.h"

namespace engine {

class RunWriter {
public:
    explicit RunWriter(ThreadStarter& starter) : starter_(starter) {}
    ~RunWriter();
    RunWriter(const RunWriter&) = delete;
    RunWriter& operator=(const RunWriter&) = delete;

    // Writes `records` sorted records of `width` bytes at `recs` (from table record
    // `firstRecord` on, for failures) as a run in `folder` (the system's temporary
    // folder when empty), packed on `threads` threads through `pack` (`packBytes`
    // bytes, at least a block's worth). A write under way must be finished first.
    void write(const uint8_t* recs, size_t records, size_t width, uint32_t firstRecord,
               uint8_t* pack, size_t packBytes, unsigned threads, const std::string& folder);
    bool busy() const { return run_ != nullptr; }  // a write not yet finished
    uint32_t firstRecord() const { return firstRecord_; }  // of the run under way
    // Waits for the write under way; returns its run, or rethrows its failure.
    std::unique_ptr<PackedRun> finish();

private:
    ThreadStarter& starter_;
    std::unique_ptr<PackedRun> run_;  // the run being written
    uint32_t firstRecord_ = 0;
    // Set by the thread of the last write, read after it is joined.
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace engine
