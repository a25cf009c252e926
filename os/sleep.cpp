#include "os/sleep.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace os {
namespace {
constexpr long kAwakeNanoseconds = 100000;
}  // namespace

void SleepAtLeast(long milliseconds) {
    if (milliseconds <= 0) return;
    // The default slack (50 us) lets the kernel wake the thread that much late, once
    // per call: in a loop of short sleeps that adds up. The setting is the thread's own
    // and stays, so each thread makes it once.
    thread_local const bool leastSlack = ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)leastSlack;
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // Asleep until shortly before the deadline, then awake for the last stretch: waking
    // takes the system tens of microseconds, spent here rather than after the deadline.
    timespec early = deadline;
    early.tv_nsec -= kAwakeNanoseconds;
    if (early.tv_nsec < 0) {
        early.tv_sec -= 1;
        early.tv_nsec += 1000000000L;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &early, nullptr) == EINTR) {
    }
    for (timespec now{};;) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > deadline.tv_sec ||
            (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
            return;
    }
}

}  // namespace os
