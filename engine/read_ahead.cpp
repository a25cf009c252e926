/*
 * Tracks how far a read-ahead runner has read and carries its failure to the walking thread.
 * available_ changes only under mutex_, while has() reads it without the lock; waiters sleep on
 * changed_ until records come or over_ is set.
 */
#include "engine/read_ahead.h"

#include <algorithm>
#include <utility>

namespace engine {

void ReadAhead::start(ThreadStarter& starter, uint32_t first, std::function<void()> runner) {
    started_ = true;
    available_.store(first, std::memory_order_relaxed);
    // Without a thread, the runner runs to its end here before start returns. runner_ then stays
    // unjoinable, so the later joins are skipped.
    if (!TryStart(starter, runner_, runner)) runner();
}

void ReadAhead::handOutEarly(uint32_t end) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        earlyEnd_ = end;
        available_.store(end, std::memory_order_release);
    }
    changed_.notify_all();
}

void ReadAhead::publish(uint32_t available, bool over, std::exception_ptr failure) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        available_.store(available, std::memory_order_release);
        // Once over_ is set, it stays set.
        over_ = over_ || over;
        if (failure && !failure_) {
            failure_ = failure;
            // publish keeps only its first failure; end() may replace it with one that lost an
            // earlier record.
            failedFrom_ = available;
        }
    }
    changed_.notify_all();
}

void ReadAhead::end(std::exception_ptr failure, uint32_t lostFrom) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure && lostFrom < failedFrom_) {  // the failure that lost the first record counts
            failure_ = failure;
            failedFrom_ = lostFrom;
            // Records at and past the lost one are no longer reported as read.
            available_.store(std::min(available_.load(std::memory_order_relaxed), failedFrom_),
                             std::memory_order_release);
        }
        over_ = true;
    }
    changed_.notify_all();
}

bool ReadAhead::waitFor(uint32_t recno) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return recno < available_.load(std::memory_order_relaxed) || over_; });
    if (recno < available_.load(std::memory_order_relaxed)) return true;
    // A recno past the end that no failure covers is simply not in the file.
    if (failure_ && recno >= failedFrom_) std::rethrow_exception(failure_);
    return false;
}

void ReadAhead::finishBefore(uint32_t end) {
    limit_.store(end, std::memory_order_relaxed);
    if (!started_) return;
    if (runner_.joinable()) runner_.join();
    // A failure that lost only records from end on is not rethrown, since those records are not
    // wanted.
    if (failure_ && end > failedFrom_) std::rethrow_exception(failure_);
}

void ReadAhead::abandon() {
    if (!runner_.joinable()) return;
    // A limit of zero tells the runner no record is wanted; the join then waits for the round
    // under way.
    limit_.store(0, std::memory_order_relaxed);
    runner_.join();
}

void ReadAhead::rethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace engine
