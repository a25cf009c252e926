#include "os/sleep.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace os {

void SleepAtLeast(long milliseconds) {
    if (milliseconds <= 0) return;
    // The default slack (50 us) lets the kernel wake the thread that much late, once
    // per call: in a loop of short sleeps that adds up.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace os
