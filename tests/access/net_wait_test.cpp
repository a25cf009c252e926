// The wait between two tries: its dialog's texts and bar, and a clock read across midnight.
#include <gtest/gtest.h>

#include <chrono>

#include "access/net_access.h"
#include "access/show_wait.h"
#include "access/wait_clock.h"
#include "kit/meter.h"
#include "kit/msgmeter.h"
#include "kit/say.h"
#include "tests/access/access_harness.h"

namespace {

// A time-of-day clock that advances by `step` at every reading and turns at midnight.
struct SteppingClock {
    double now;
    double step;
    std::vector<double> readings;
    // Returns the reading from before the step, so the first call gives the start time unchanged.
    double operator()() {
        double t = now;
        readings.push_back(t);
        now += step;
        // The wrap makes 86399.5 + 0.25 + 0.25 read as 0, just as a time-of-day clock turns at
        // midnight.
        if (now >= netaccess::kSecondsPerDay) now -= netaccess::kSecondsPerDay;
        return t;
    }
};

TEST(WaitClock, CountsOnAcrossMidnight) {
    struct Case {
        double start, now, elapsed;
    };
    // When now is less than start, a day is added: 86400 − 86399.5 + 1.5 = 2.0, and 86400 − 86000
    // + 0 = 400.
    for (Case c : {Case{100, 101.5, 1.5}, Case{86399.5, 86399.5, 0}, Case{86399.5, 1.5, 2.0},
                   Case{86000, 0, 400}}) {
        EXPECT_DOUBLE_EQ(netaccess::SecondsSince(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
    }
}

TEST(WaitClock, TwoSecondsFromJustBeforeMidnightEndAfterIt) {
    // Readings go 86399.5, 86399.75, 0, 0.25, …, 1.5; 1.5 is the first reading whose elapsed time
    // reaches 2.0, so the wait ends there.
    SteppingClock clock{86399.5, 0.25, {}};
    const double start = clock();
    netaccess::SpinUntilElapsed(start, 2.0, std::ref(clock));
    EXPECT_DOUBLE_EQ(clock.readings.back(), 1.5);
}

TEST(WaitClock, NoWaitForZeroOrLess) {
    for (double seconds : {0.0, -1.0}) {
        SteppingClock clock{10, 1, {}};
        netaccess::SpinUntilElapsed(clock(), seconds, std::ref(clock));
        // The test's start reading plus exactly one reading inside the spin: even with no wait,
        // the clock is read once more.
        EXPECT_EQ(clock.readings.size(), 2u);
    }
}

TEST(ShowWait, FillsTheDialogThenHoldsForTheSeconds) {
    testsupport::BoxAnswerer answerer({}, {accesstest::kWaitTitle});
    std::string firstText, lastText;
    long total = 0, value = 0;
    SteppingClock clock{500, 0.5, {}};
    kit::MSGMETER(
        [&](kit::TMeterEx& meter, kit::TSay& text) {
            firstText = text.Text();
            // With 3 tries, 2 left and 1 second, the bar is set to 2 of 3 and the clock runs from
            // 500 to 501 in steps of 0.5.
            netaccess::SHOW_WAIT(3, 2, 1, meter, text, std::ref(clock));
            lastText = text.Text();
            total = meter.nTotal();
            value = meter.Value();
        },
        "rest trials : 2. trial...");
    EXPECT_EQ(firstText, "rest trials : 2. trial...");
    EXPECT_EQ(lastText, "rest of trials : 2");
    EXPECT_EQ(total, 3);
    EXPECT_EQ(value, 2) << "the bar stands at two thirds";
    EXPECT_DOUBLE_EQ(clock.readings.back(), 501.0);
}

TEST(NetWait, ShowsItsDialogForTheSecondsThenCloses) {
    // For zero and negative seconds the lower bound holds at once, but the dialog must still be
    // shown once.
    for (double seconds : {0.3, 0.0, -2.0}) {
        testsupport::BoxAnswerer answerer({}, {accesstest::kWaitTitle});
        accesstest::WindowLog log;
        const auto start = std::chrono::steady_clock::now();
        netaccess::NET_WAIT(3, 2, seconds);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The clock it polls counts whole milliseconds.
        EXPECT_GE(took, seconds - 0.001) << seconds;
        EXPECT_EQ(log.titles(), std::vector<std::string>{accesstest::kWaitTitle}) << seconds;
    }
}

}  // namespace
