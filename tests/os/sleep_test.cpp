// The precise sleep never returns early, also with a signal arriving meanwhile.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "os/sleep.h"

namespace {

using Clock = std::chrono::steady_clock;

// The 0 and -5 calls together must return within 50 ms: no sleep for a zero or negative time.
TEST(OsSleep, SleepsAtLeastTheTimeAsked) {
    for (long ms : {1L, 3L, 20L}) {
        SCOPED_TRACE(ms);
        const auto start = Clock::now();
        os::SleepAtLeast(ms);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms));
    }
    const auto start = Clock::now();
    os::SleepAtLeast(0);
    os::SleepAtLeast(-5);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
}

void ignore(int) {}

TEST(OsSleep, ASignalDoesNotCutTheSleepShort) {
    // `sa_flags` stays zero, so there is no `SA_RESTART`, and the signal ends the current wait
    // with `EINTR` unless `SleepAtLeast` resumes it.
    struct sigaction action{}, old{};
    action.sa_handler = ignore;  // interrupts the wait without ending the process
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    const pthread_t sleeper = pthread_self();
    std::thread poke([sleeper] {
        // The 5 ms delay puts the signal inside the 30 ms sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(sleeper, SIGUSR1);
    });
    const auto start = Clock::now();
    os::SleepAtLeast(30);
    const auto slept = Clock::now() - start;
    // Joining before restoring the old action keeps the signal from arriving under the default
    // action, which ends the process for `SIGUSR1`.
    poke.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(slept, std::chrono::milliseconds(30));
}

}  // namespace
