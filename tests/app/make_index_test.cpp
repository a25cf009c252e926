// MAKE_INDEX on small real tables: progress calls, the counter the meter is bound to,
// the frames asked for per call, frame-set changes during a build, stops, and a file
// lock that another user holds.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/access_ui.h"
#include "app/main_dialog.h"
#include "app/make_index.h"
#include "app/module_state.h"
#include "engine/engine.h"
#include "kit/dialog.h"
#include "kit/image.h"
#include "kit/meter.h"
#include "tests/support/app_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

namespace {

using Frames = std::vector<std::string>;

// Names "N0100", "N0099", ...: record r sorts before record r - 1, so a tag built in
// record order must really be sorted.
std::vector<std::string> DescendingNames(int count) {
    std::vector<std::string> names;
    for (int i = count; i >= 1; --i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "N%04d", i);
        names.push_back(buf);
    }
    return names;
}

// A program folder with CUST.dbf open as CUST, the stand-in resource library current
// (for this test only), the values MAIN owns, and the dialog's meter and picture
// control built as the main dialog builds them.
class BuildHarness {
public:
    explicit BuildHarness(int records)
        : dbf_(engine_test::WriteLastTable(dir_.path(), "CUST.dbf", DescendingNames(records), 12)),
          frames_((app_test::EnsureApplication(), APP_TEST_VORBTN), dir_.file("IMAGES/VORBTN.dll")),
          dialog_(0, 0, 460, 440, "Merquel Release 3.1") {
        engine::RDDSETDEFAULT("DBFCDX");
        EXPECT_TRUE(engine::DBUSEAREA(true, "", dbf_, "CUST", true, false));
        app::ModuleState& m = m_;
        m.nRecTotal = records;
        m.nDelay = 1;
        m.lRunning = true;
        kit::TMeterEx::Settings meter;
        meter.at = {150, 10, 200, 12};
        meter.value = kit::Bind(m.nMeterValue);
        meter.nTotal = m.nRecTotal;
        meter_ = kit::TMeterEx::New(dialog_, meter);
        image_ = kit::TImage::New(dialog_, {{10, 60, 80, 80}, "C_30", true});
        frames_.clear();
    }

    // Runs the Build Index button's work without its final Set(0), so that the counter
    // after MAKE_INDEX can be seen. `during` runs in every pump of a progress call
    // with the number of frames asked for so far (one per progress call).
    void Build(const std::function<void(size_t call)>& during = {}) {
        QTimer timer;
        if (during) {
            QObject::connect(&timer, &QTimer::timeout, [&] { during(FrameCalls()); });
            timer.start(0);
        }
        app::MAKE_INDEX(m_, ui_, *meter_, *image_);
    }

    // The frames asked for, without the still picture at the end of a build.
    Frames FramesShown() const {
        Frames f = frames_.lookups();
        f.erase(std::remove(f.begin(), f.end(), "C_30"), f.end());
        return f;
    }
    size_t FrameCalls() const { return FramesShown().size(); }
    Frames AllLookups() const { return frames_.lookups(); }

    std::vector<uint32_t> TagRecords() const {
        std::vector<uint32_t> recnos;
        for (const auto& [key, recno] : engine_test::ReadTagKeys(dir_.file("CUST.cdx"), "CUST1")) {
            recnos.push_back(recno);
        }
        return recnos;
    }

    app::ModuleState& m() { return m_; }
    kit::TMeterEx& meter() { return *meter_; }
    const engine_test::TempDir& dir() const { return dir_; }

private:
    engine_test::TempDir dir_;
    std::string dbf_;
    app::ModuleState m_;
    app::KitAccessUi ui_;
    app_test::FrameLog frames_;
    kit::TDialog dialog_;
    kit::TMeterEx* meter_ = nullptr;
    kit::TImage* image_ = nullptr;
};

Frames Named(const std::string& prefix, int from, int to) {
    Frames f;
    for (int i = from; i <= to; ++i) {
        f.push_back(prefix + std::to_string(i));
    }
    return f;
}

Frames Join(std::initializer_list<Frames> parts) {
    Frames all;
    for (const Frames& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// Records 1..n, the keys a complete build over the first n records holds (in any order).
std::vector<uint32_t> FirstRecords(uint32_t n) {
    std::vector<uint32_t> r;
    for (uint32_t i = 1; i <= n; ++i) {
        r.push_back(i);
    }
    return r;
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

struct BuildCase {
    const char* name;
    int records;
    long step;
    long counterBefore;         // nMeterValue when the build starts
    int frameSet;               // nAniSet at the start
    size_t stopDuringCall;      // 0: no stop
    size_t switchAfterCall;     // 0: no switch; else the set changes once this many calls ran
    int switchTo;
    Frames frames;              // one per progress call
    std::vector<long> counters; // nMeterValue after each progress call
    uint32_t keyedRecords;      // the tag holds records 1..keyedRecords
};

// A record total whose band limit, computed as SET_ANI does, is a whole number.
constexpr int kBoundaryRecords = 333;

const std::vector<BuildCase>& Cases() {
    static const std::vector<BuildCase> cases = {
        {"ten records step 5: records 1, 6, then once after the walk", 10, 5, 0, 1, 0, 0, 0,
         Named("A_", 1, 3), {5, 10, 10}, 10},
        {"eleven records step 5: records 1, 6, 11, then once more", 11, 5, 0, 1, 0, 0, 0,
         Named("A_", 1, 4), {5, 10, 11, 11}, 11},
        {"one record: two calls", 1, 5, 0, 1, 0, 0, 0, Named("A_", 1, 2), {1, 1}, 1},
        {"first build after start-up counts on from 1 and clamps at the total", 12, 5, 1, 1, 0,
         0, 0, Named("A_", 1, 4), {6, 11, 12, 12}, 12},
        {"set A_ wraps to A_1 at the 21st call", 25, 1, 0, 1, 0, 0, 0,
         Join({Named("A_", 1, 20), Named("A_", 1, 6)}), {}, 25},
        {"set C_ wraps after 12 frames", 14, 1, 0, 3, 0, 0, 0,
         Join({Named("C_", 1, 12), Named("C_", 1, 3)}), {}, 14},
        {"B_ bands with 100 records: 30 or less E_, up to 60 D_, above B_", 100, 10, 0, 2, 0, 0,
         0,
         {"E_1", "E_2", "E_3", "D_4", "D_5", "D_6", "B_7", "B_8", "B_9", "B_10", "B_11"},
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}, 100},
        // 333 records: the limit is 100 and twice it exactly 200 (see the test below),
        // so the call whose counter is 200 shows "B_" and the one before "D_".
        {"B_ at exactly twice the limit is the top band", kBoundaryRecords, 10, 0, 2, 0, 0, 0,
         Join({Named("E_", 1, 10), Named("D_", 11, 18), {"D_1"}, Named("B_", 2, 17)}),
         {}, kBoundaryRecords},
        {"A_ to C_ while the next frame is 15 shows C_1 next", 20, 1, 0, 1, 0, 14, 3,
         Join({Named("A_", 1, 14), Named("C_", 1, 7)}), {}, 20},
        {"C_ to A_ while the next frame is 5 shows A_5 next", 10, 1, 0, 3, 0, 4, 1,
         Join({Named("C_", 1, 4), Named("A_", 5, 11)}), {}, 10},
        {"stop during the call at record 11 keeps records 1 to 10", 100, 5, 0, 1, 3, 0, 0,
         Named("A_", 1, 4), {5, 10, 15, 20}, 10},
        {"stop during the first call leaves the tag empty", 100, 5, 0, 1, 1, 0, 0,
         Named("A_", 1, 2), {5, 10}, 0},
        {"stop during the call after the walk keeps every record", 10, 5, 0, 1, 3, 0, 0,
         Named("A_", 1, 3), {5, 10, 10}, 10},
    };
    return cases;
}

TEST(MakeIndex, ProgressCallsCountersFramesAndKeys) {
    for (const BuildCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        BuildHarness h(c.records);
        app::ModuleState& m = h.m();
        m.nStep = c.step;
        m.nMeterValue = c.counterBefore;
        app::FRAME_SET_CHANGED(m, c.frameSet);

        std::vector<long> counters;
        size_t seenCalls = 0;
        h.Build([&](size_t call) {
            if (call == seenCalls) {
                return;  // another pump of the same progress call
            }
            seenCalls = call;
            counters.push_back(m.nMeterValue);
            if (call == c.stopDuringCall) {
                m.lRunning = false;  // what "&STOP ani." does
            }
            if (call == c.switchAfterCall) {
                app::FRAME_SET_CHANGED(m, c.switchTo);
            }
        });

        EXPECT_EQ(h.FramesShown(), c.frames);
        if (!c.counters.empty()) {
            EXPECT_EQ(counters, c.counters);
        }
        // Afterwards: the bar full, the still picture shown last.
        EXPECT_EQ(m.nMeterValue, c.records);
        EXPECT_EQ(h.meter().Value(), c.records);
        ASSERT_FALSE(h.AllLookups().empty());
        EXPECT_EQ(h.AllLookups().back(), "C_30");
        EXPECT_EQ(Sorted(h.TagRecords()), FirstRecords(c.keyedRecords));
        engine::DBCLOSEALL();
    }
}

// The boundary row above relies on the limit's arithmetic being exact for its total.
TEST(MakeIndex, BoundaryTotalGivesAWholeLimit) {
    const double nLimit = static_cast<double>(kBoundaryRecords) / 3.33;  // as SET_ANI computes it
    EXPECT_EQ(nLimit, 100.0);
    EXPECT_EQ(2 * nLimit, 200.0);
}

TEST(MakeIndex, KeysComeInKeyOrderAsAnotherReaderSeesThem) {
    BuildHarness h(30);
    h.m().nStep = 7;
    h.Build();
    engine::DBCLOSEALL();
    // Names descend with the record number, so key order is record order reversed.
    std::vector<uint32_t> expected = FirstRecords(30);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(h.TagRecords(), expected);
    bool ok = false;
    const std::vector<long> dumped = app_test::DumpTagRecords(h.dir().file("CUST.cdx"), "CUST1", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(dumped, std::vector<long>(expected.begin(), expected.end()));
}

TEST(MakeIndex, StepChangedDuringABuildAddsTheNewStepAtTheOldInterval) {
    BuildHarness h(100);
    app::ModuleState& m = h.m();
    m.nStep = 5;
    m.nMeterValue = 0;
    std::vector<long> counters;
    size_t seen = 0;
    h.Build([&](size_t call) {
        if (call == seen) {
            return;
        }
        seen = call;
        counters.push_back(m.nMeterValue);
        if (call == 1) {
            app::STEP_CHANGED(m, "40");
        }
    });
    // Still every 5 records: 20 calls on the walk and one after it.
    EXPECT_EQ(h.FrameCalls(), 21u);
    ASSERT_GE(counters.size(), 4u);
    EXPECT_EQ((std::vector<long>(counters.begin(), counters.begin() + 4)),
              (std::vector<long>{5, 45, 85, 100}));
    EXPECT_EQ(Sorted(h.TagRecords()), FirstRecords(100));
    engine::DBCLOSEALL();
}

TEST(MakeIndex, EmptyTableBuildsAnEmptyTagWithoutProgressCalls) {
    BuildHarness h(0);
    h.m().nMeterValue = 0;
    h.Build();
    EXPECT_EQ(h.AllLookups(), Frames{"C_30"});
    EXPECT_TRUE(h.TagRecords().empty());
    EXPECT_EQ(h.m().nMeterValue, 0);
    engine::DBCLOSEALL();
}

TEST(MakeIndex, LockRefusedBuildsNothing) {
    BuildHarness h(20);
    // A first tag over every record, as start-up leaves it.
    engine::DBSELECTAREA("CUST");
    engine::ORDCREATE("", "CUST1", "LAST", [] { return engine::FIELDGET("LAST"); }, false);
    const std::vector<uint32_t> before = h.TagRecords();
    ASSERT_EQ(before.size(), 20u);

    // Another user's record lock conflicts with the file lock (a second open of the
    // same file holds its own locks).
    ASSERT_TRUE(engine::DBUSEAREA(true, "", h.dir().file("CUST.dbf"), "OTHER", true, false));
    engine::DBGOTOP();
    ASSERT_TRUE(engine::RLOCK());

    app::ModuleState& m = h.m();
    m.nFrame = 9;
    m.nMeterValue = 7;
    testsupport::BoxAnswerer answerer({"&No", "OK"});
    h.Build();

    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[0].title, "Network Error !");
    EXPECT_EQ(answerer.seen()[0].text, "File-lock of CUST not possible !Try again ?");
    EXPECT_EQ(answerer.seen()[1].title, "Attention !");
    EXPECT_EQ(m.nFrame, 1);
    EXPECT_EQ(m.nMeterValue, 7);
    EXPECT_TRUE(h.AllLookups().empty());
    EXPECT_EQ(h.TagRecords(), before);
    engine::DBCLOSEALL();
}

}  // namespace
