// The read-ahead of a started table sort: the thread that reads and sorts the rounds
// ahead of a walk (the runner), and how far it has come.
//
// The runner publishes which records are read (publish, handOutEarly) and, last, that
// no more come (end); the walk asks has() and waits on that. Until the runner is
// joined (finishBefore, abandon) it owns all the rest of the sort, so the walk touches
// nothing else of it; after the join the caller takes over. A stop lowers the limit,
// which the runner reads between rounds and between the reads of the first records:
// a stop waits for the round under way. A failure counts from the first record it lost;
// of several, the one that lost the earliest record.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/thread_start.h"

namespace engine {

class ReadAhead {
public:
    ReadAhead() = default;
    ~ReadAhead() { abandon(); }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Runs `runner` on a thread of its own, or here when none can be started; records
    // from `first` on are not read yet. Once only.
    void start(ThreadStarter& starter, uint32_t first, std::function<void()> runner);
    bool started() const { return started_; }

    // The runner's side, or that of a sort run on the calling thread.
    // Records from here on are not wanted (UINT32_MAX until a stop).
    uint32_t limit() const { return limit_.load(std::memory_order_relaxed); }
    // Records before `end` are read ahead of their round and handed out.
    void handOutEarly(uint32_t end);
    uint32_t earlyEnd() const { return earlyEnd_; }  // the runner's own
    // Records before `available` are read; `over`: no more come; `failure` lost the
    // records from `available` on.
    void publish(uint32_t available, bool over, std::exception_ptr failure);
    // The runner's last word: no more records come; `failure` lost those from `lostFrom` on.
    void end(std::exception_ptr failure, uint32_t lostFrom);

    // The walk's side.
    // Whether record `recno` was read (false: the file ends before it); waits for the
    // round that holds it; rethrows a failure that lost it.
    bool has(uint32_t recno) {
        if (recno < available_.load(std::memory_order_acquire)) return true;
        return waitFor(recno);
    }
    uint32_t readBefore() const { return available_.load(std::memory_order_acquire); }
    // Records from `end` on are left out: waits for the runner; rethrows a failure that
    // lost a record before `end`.
    void finishBefore(uint32_t end);
    // No records are wanted any more: waits for the runner, whatever failed.
    void abandon();
    // Rethrows the failure of a sort run on the calling thread.
    void rethrowFailure() const;

private:
    bool waitFor(uint32_t recno);

    bool started_ = false;
    std::atomic<uint32_t> available_{0};        // records below are read
    std::atomic<uint32_t> limit_{UINT32_MAX};
    uint32_t earlyEnd_ = 0;
    std::mutex mutex_;  // guards available_'s changes, over_, failure_, failedFrom_
    std::condition_variable changed_;
    bool over_ = false;
    std::exception_ptr failure_;         // the failure that lost the earliest record
    uint32_t failedFrom_ = UINT32_MAX;  // that record
    std::thread runner_;
};

}  // namespace engine
