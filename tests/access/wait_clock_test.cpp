// The clock of the wait between two tries, read across midnight.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "access/wait_clock.h"

namespace {

// A time-of-day clock that advances by `step` at every reading and turns at midnight.
struct SteppingClock {
    double now;
    double step;
    std::vector<double> readings;
    double operator()() {
        double t = now;
        readings.push_back(t);
        now += step;
        if (now >= netaccess::kSecondsPerDay) now -= netaccess::kSecondsPerDay;
        return t;
    }
};

TEST(WaitClock, CountsOnAcrossMidnight) {
    struct Case {
        double start, now, elapsed;
    };
    for (Case c : {Case{100, 101.5, 1.5}, Case{86399.5, 86399.5, 0}, Case{86399.5, 1.5, 2.0},
                   Case{86000, 0, 400}}) {
        EXPECT_DOUBLE_EQ(netaccess::SecondsSince(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
    }
}

TEST(WaitClock, TwoSecondsFromJustBeforeMidnightEndAfterIt) {
    SteppingClock clock{86399.5, 0.25, {}};
    const double start = clock();
    netaccess::SpinUntilElapsed(start, 2.0, std::ref(clock));
    EXPECT_DOUBLE_EQ(clock.readings.back(), 1.5);
}

TEST(WaitClock, NoWaitForZeroOrLess) {
    for (double seconds : {0.0, -1.0}) {
        SteppingClock clock{10, 1, {}};
        netaccess::SpinUntilElapsed(clock(), seconds, std::ref(clock));
        EXPECT_EQ(clock.readings.size(), 2u);
    }
}

}  // namespace
