// TMeterEx: where the bar ends, Set's clamping and binding, and when it repaints.
#include <gtest/gtest.h>

#include <QTimer>

#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::EnsureWidgetsApp;
using testsupport::PixelAt;

// The kit's Colour packing, not a QRgb: it is compared with PixelAt results and kit::RGB values,
// and is the colour where kBar's two halves meet.
constexpr kit::Colour kRed = 255;
// Two halves of 0.5 each: the colour runs one way down the top half and back down the bottom half,
// so the box's middle rows show 15775859.
const kit::Gradient kBox{{0.5, 16443068, 15775859}, {0.5, 15775859, 16443068}};
// Both halves meet at 255, so the bar's turning row shows kRed.
const kit::Gradient kBar{{0.5, 16443068, 255}, {0.5, 255, 16443068}};

// The meter is bound to the fixture's own value: Set writes through to it, so the fixture must
// outlive the meter. The meter's place 150, 10, 200, 12 becomes a 400 x 24 control by the
// dialog-unit rule.
struct MeterFixture {
    long value;
    kit::TDialog dialog{0, 0, 460, 440, "meter"};
    kit::TMeterEx* meter;
    MeterFixture(long total, long start) : value(start) {
        kit::TMeterEx::Settings s{150, 10, 200, 12, kit::Bind(value), total, true, 6, kBox, kBar};
        meter = kit::TMeterEx::New(dialog, s);
    }
};

TEST(Meter, BarRunsFromX2ToTheShareOfWMinus3) {
    EnsureWidgetsApp();
    struct Case {
        const char* what;
        long total, value;
        // The bar fills the columns from 2 up to but not including this one, so 2 means no bar.
        int right;  // first column after the bar
    };
    // W = 400, H = 24: the bar ends before max(2, 397 * value / total).
    const Case cases[] = {
        {"value 0", 100, 0, 2},   {"value 1", 100, 1, 3},        {"half", 100, 50, 198},
        {"full", 100, 100, 397},  {"nTotal 0", 0, 5, 2},         {"1 of 1000", 1000, 1, 2},
    };
    for (const Case& c : cases) {
        EnsureWidgetsApp();
        MeterFixture f(c.total, c.value);
        // Traced cases: 397 * 50 / 100 = 198 after truncation, 397 * 1 / 100 = 3, and 397 * 1 /
        // 1000 = 0, which max lifts to 2. A zero total gives 2 without any division.
        EXPECT_EQ(f.meter->BarRight(), c.right) << c.what;
        testsupport::ShowWithoutLoop(f.dialog);
        const QImage shot = testsupport::GrabControl(*f.meter);
        // 400 x 24 is the control's full size from its dialog units.
        ASSERT_EQ(shot.size(), QSize(400, 24));
        // Row 11 is the bar gradient's turning row (red) and the box's medium blue.
        const int y = 11;
        // Column 0 is the black outer outline and column 1 the grey inner one, so the bar can
        // start no further left than x 2.
        EXPECT_EQ(PixelAt(shot, 1, y), kit::RGB(166, 166, 166)) << c.what << ": inner outline";
        EXPECT_EQ(PixelAt(shot, 0, y), 0) << c.what << ": outer outline";
        EXPECT_EQ(PixelAt(shot, 399, y), 0) << c.what << ": outer outline";
        // With the bar ending at 2 it has no columns, and column 2 already shows the box.
        if (c.right > 2) {
            EXPECT_EQ(PixelAt(shot, c.right - 1, y), kRed) << c.what << ": last bar column";
        }
        if (c.right > 2) {
            EXPECT_EQ(PixelAt(shot, 2, y), kRed) << c.what << ": first bar column";
        }
        // Checked in every case: the first column after the bar belongs to the box.
        EXPECT_EQ(PixelAt(shot, c.right, y), 15775859) << c.what << ": box after the bar";
        // Only bars reaching past column 100 are probed for their height.
        if (c.right > 100) {
            EXPECT_EQ(PixelAt(shot, 100, 1), kit::RGB(166, 166, 166)) << c.what << ": the bar starts at y 2";
            EXPECT_EQ(PixelAt(shot, 100, 2), 16443068) << c.what << ": the bar's top row";
            // The bar spans rows 2 to 20. Row 21 is box: with 24 rows split into halves of 12, it
            // is row 21 - 12 = 9 of the box gradient's second half.
            EXPECT_EQ(PixelAt(shot, 100, 21), kit::GradientRowColour(kBox[1], 9, 12)) << c.what << ": box below H - 3";
        }
    }
}

TEST(Meter, SetClampsIntoTheTotalAndStoresThroughTheBinding) {
    EnsureWidgetsApp();
    MeterFixture f(12, 1);
    struct Step {
        long given, stored;
    };
    // 16 is clamped down to the total of 12, and -3 up to 0. 12 itself is kept.
    for (const Step s : {Step{16, 12}, Step{-3, 0}, Step{7, 7}, Step{12, 12}}) {
        f.meter->Set(s.given);
        // The bound variable, not only the meter, holds the clamped value.
        EXPECT_EQ(f.value, s.stored) << s.given;
        EXPECT_EQ(f.meter->Value(), s.stored);
    }
    // With a total of 0 any value is stored as 0, and the bar stays empty at column 2.
    MeterFixture empty(0, 1);
    empty.meter->Set(5);
    EXPECT_EQ(empty.value, 0);
    EXPECT_EQ(empty.meter->BarRight(), 2);
}

TEST(Meter, SetPumpsMessagesOnlyWhenTheBarsPixelWidthChanges) {
    EnsureWidgetsApp();
    MeterFixture f(1000, 0);
    testsupport::ShowWithoutLoop(f.dialog);
    struct Step {
        long value;
        bool pumps;
    };
    // 397 * v / 1000: 1 -> 0 (still 2), 500 -> 198, 501 -> 198, 503 -> 199.
    for (const Step s : {Step{1, false}, Step{500, true}, Step{501, false}, Step{503, true}, Step{503, false}}) {
        bool pumped = false;
        // The zero-time timer can only fire if Set runs the event loop, so the flag shows whether
        // Set pumped.
        QTimer::singleShot(0, [&pumped] { pumped = true; });
        f.meter->Set(s.value);
        EXPECT_EQ(pumped, s.pumps) << s.value;
        // Runs the timer if Set left it pending, so each step starts with no timer queued.
        testsupport::PumpFor(1);
    }
    // 503 gives 397 * 503 / 1000 = 199, so column 198 is the last bar column and must be repainted
    // red.
    EXPECT_EQ(testsupport::PixelAt(testsupport::GrabControl(*f.meter), 198, 11), kRed) << "repainted";

    // The index build adds its step to the bound value itself, then calls Set with the
    // sum: the bar on screen still stands where it was, so Set must repaint.
    f.value = 800;
    // The stored value already equals 800 here, so Set cannot tell a change by that value alone.
    // It must compare the width it last drew.
    bool pumped = false;
    QTimer::singleShot(0, [&pumped] { pumped = true; });
    f.meter->Set(800);
    EXPECT_TRUE(pumped) << "a value changed behind the meter's back still shows";
}

}  // namespace
