// NET_RLOCK, NET_FLOCK and NET_ULOCK against locks that another open of the table holds.
#include <gtest/gtest.h>

#include "access/net_access.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"
#include "tests/access/access_harness.h"
#include "tests/support/engine_fault_files.h"

using accesstest::OtherUser;
using accesstest::RecordingUi;
using accesstest::SharedTable;

namespace {

// Every "Q" entry that NET_RLOCK shows must match this text exactly, including its spacing and
// punctuation.
const std::string kRecordQuestion = "Not possible, to lock the record ! Try again ?";
// The file-lock question names the alias, CUST, not the path of the table.
const std::string kFileQuestion = "File-lock of CUST not possible !Try again ?";

// Opens CUST shared beside another user who holds record 1, and stands on record 1.
struct Contention {
    SharedTable table;
    // The other user holds the table shared, so our own shared open below succeeds and only the
    // record lock is contested.
    OtherUser other{table.path, true};
    Contention() {
        // Record 1 is locked before our open, so every NET_RLOCK try on it fails until the other
        // user unlocks.
        other.lockRecord1();
        engine::DBUSEAREA(true, "", table.path, "CUST", true, false);
        // Standing on record 1 makes NET_RLOCK ask for exactly the record the other user holds.
        engine::DBGOTOP();
    }
    // Closing every work area lets the next case open CUST again from a clean state.
    ~Contention() { engine::DBCLOSEALL(); }
};

// Counts the engine's attempts at the whole-file lock (a write lock on the file-lock
// range, not waiting); every call still goes to the real files.
class CountingFileLocks : public engine::FileLayer {
public:
    // Only the whole-file write lock that does not wait is counted; any other lock or unlock call
    // passes through uncounted.
    int Lock(int fd, engine::LockKind kind, uint64_t start, uint64_t length, bool wait) override {
        if (kind == engine::LockKind::Write && !wait && start == engine::kFileLockStart &&
            length == engine::kFileLockLength)
            ++attempts;
        // Forwarding to the base layer keeps the outcome real, so the count matches what the other
        // user's lock actually refused.
        return engine::FileLayer::Lock(fd, kind, start, length, wait);
    }
    int attempts = 0;
};

struct RecordCase {
    const char* name;
    int nTries;
    double nSeconds;
    std::vector<std::string> answers;
    int releaseAtWait;  // the other user unlocks when this wait comes up (0: never)
    bool expected;
    std::vector<std::string> windows;
};

// gtest prints only the case name for a failing parameter instead of dumping the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class NetRlockCases : public ::testing::TestWithParam<RecordCase> {};

TEST_P(NetRlockCases, WaitsOnlyBetweenTriesOfASeries) {
    const RecordCase& c = GetParam();
    Contention setup;
    RecordingUi ui(c.answers);
    // GrantedAtTheLastTryOfASeries releases at the second wait: try 1 fails, wait 2 of 3, try 2
    // fails, wait 1 of 3 unlocks, try 3 succeeds, giving {"W", "W"}.
    if (c.releaseAtWait > 0) ui.onEntry("W", c.releaseAtWait, [&] { setup.other.unlock(); });

    EXPECT_EQ(netaccess::NET_RLOCK(ui, c.nTries, c.nSeconds), c.expected);
    EXPECT_EQ(ui.letters(), c.windows);
    for (const auto& e : ui.entries()) {
        if (e.kind == "Q") {
            EXPECT_EQ(e.text, kRecordQuestion);
            EXPECT_EQ(e.title, "Network Error !");
        }
        if (e.kind == "A") {
            EXPECT_EQ(e.text, "Files are not saved !!!");
            EXPECT_EQ(e.title, "Attention !");
        }
        if (e.kind == "W") {
            // Each wait is told the whole series size and the caller's seconds, not the tries
            // left.
            EXPECT_EQ(e.total, c.nTries);
            EXPECT_DOUBLE_EQ(e.seconds, c.nSeconds);
        }
    }
    // Every scripted answer must have been used, so an extra or missing question fails the test.
    EXPECT_EQ(ui.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Series, NetRlockCases,
    ::testing::Values(
        // try, wait (2 of 3), try, wait (1 of 3), try, question; Yes starts a series without a wait
        RecordCase{"ThreeTriesYesThenNo", 3, 0.01, {"&Yes", "&No", "OK"}, 0, false,
                   {"W", "W", "Q", "W", "W", "Q", "A"}},
        RecordCase{"GrantedAtTheLastTryOfASeries", 3, 0.01, {}, 2, true, {"W", "W"}},
        RecordCase{"OneTryNeverWaits", 1, 0.01, {"&No", "OK"}, 0, false, {"Q", "A"}},
        RecordCase{"NoWaitTimeNeverWaits", 3, 0, {"&No", "OK"}, 0, false, {"Q", "A"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tries left count down, 2 then 1, within one series of 3.
TEST(NetRlock, WaitsShowTheTriesLeftOfTheSeries) {
    Contention setup;
    RecordingUi ui({"&No", "OK"});
    EXPECT_FALSE(netaccess::NET_RLOCK(ui, 3, 0.5));
    EXPECT_EQ(ui.words(), (std::vector<std::string>{accesstest::WaitWord(3, 2, 0.5),
                                                    accesstest::WaitWord(3, 1, 0.5), "Q", "A"}));
}

// The file lock tries a whole series without pause before it asks; a Yes runs another
// series. The lock attempts are counted where the engine makes them.
TEST(NetFlock, TriesEachSeriesWholeThenAsksAndWarns) {
    struct Case {
        const char* name;
        int nTries;
        std::vector<std::string> answers;
        int attempts;
        std::vector<std::string> windows;
    };
    // A Yes runs a second full series, so 3 + 3 = 6 attempts; 0 tries still makes one attempt
    // before asking.
    for (const Case& c : {Case{"ThreeTriesNo", 3, {"&No", "OK"}, 3, {"Q", "A"}},
                          Case{"ThreeTriesYesThenNo", 3, {"&Yes", "&No", "OK"}, 6, {"Q", "Q", "A"}},
                          Case{"OneTryNo", 1, {"&No", "OK"}, 1, {"Q", "A"}},
                          Case{"ZeroTriesCountAsOne", 0, {"&No", "OK"}, 1, {"Q", "A"}}}) {
        SCOPED_TRACE(c.name);
        Contention setup;
        RecordingUi ui(c.answers);
        CountingFileLocks counting;
        {
            // The counting layer is installed only inside this block, so it counts only the
            // attempts made by NET_FLOCK.
            engine_test::ScopedFileLayer scoped(&counting);
            EXPECT_FALSE(netaccess::NET_FLOCK(ui, c.nTries));
        }
        EXPECT_EQ(counting.attempts, c.attempts);
        EXPECT_EQ(ui.letters(), c.windows);
        EXPECT_EQ(ui.pending(), 0u);
        for (const auto& e : ui.entries()) {
            if (e.kind == "Q") {
                EXPECT_EQ(e.text, kFileQuestion);
                EXPECT_EQ(e.title, "Network Error !");
            }
            if (e.kind == "A") {
                EXPECT_EQ(e.text, "Not possible to look CUST  !!!");
                EXPECT_EQ(e.title, "Attention !");
            }
        }
    }
}

TEST(NetFlock, YesAfterTheOtherUserLetGoLocksTheTable) {
    Contention setup;
    RecordingUi ui({"&Yes"});
    // Releasing at the first question means the Yes starts a series whose first attempt succeeds,
    // so only one question appears.
    ui.onEntry("Q", 1, [&] { setup.other.unlock(); });

    EXPECT_TRUE(netaccess::NET_FLOCK(ui, 3));
    EXPECT_EQ(ui.letters(), std::vector<std::string>{"Q"});
    // Held until NET_ULOCK: the other user cannot lock any record meanwhile.
    engine::DBSELECTAREA("OTHER");
    // While our file lock is held, the other user cannot lock even a single record.
    EXPECT_FALSE(engine::RLOCK());
    engine::DBSELECTAREA("CUST");
    // NET_ULOCK acts on the current work area, so CUST must be selected first.
    netaccess::NET_ULOCK();
    engine::DBSELECTAREA("OTHER");
    EXPECT_TRUE(engine::RLOCK());
}

TEST(Locks, GrantedAtOnceWithoutContention) {
    struct Case {
        const char* name;
        bool exclusive;
        bool fileLockFirst;
    };
    for (Case c : {Case{"Shared", false, false}, Case{"Exclusive", true, false},
                   Case{"FileLockAlreadyHeld", false, true}}) {
        SCOPED_TRACE(c.name);
        SharedTable table;
        RecordingUi ui;
        // The open is shared unless the case is Exclusive.
        engine::DBUSEAREA(true, "", table.path, "CUST", !c.exclusive, false);
        engine::DBGOTOP();
        if (c.fileLockFirst) {
            // With the file lock already held, NET_FLOCK and NET_RLOCK still succeed without
            // showing a window.
            ASSERT_TRUE(engine::FLOCK());
        }
        EXPECT_TRUE(netaccess::NET_FLOCK(ui, 3));
        EXPECT_TRUE(netaccess::NET_RLOCK(ui, 3, 1));
        EXPECT_TRUE(ui.entries().empty());
        engine::DBCLOSEALL();
    }
}

TEST(NetUlock, ReleasesTheTablesLocksAndIsQuietWithoutATable) {
    RecordingUi ui;
    netaccess::NET_ULOCK();  // no table in the current work area: nothing, no error

    SharedTable table;
    engine::DBUSEAREA(true, "", table.path, "CUST", true, false);
    // The lock is taken before the other user opens, so the other user meets an already locked
    // table.
    ASSERT_TRUE(netaccess::NET_FLOCK(ui, 1));
    OtherUser other(table.path, true);
    engine::DBSELECTAREA("OTHER");
    // The other user's file lock fails while ours is held, and succeeds only after NET_ULOCK.
    EXPECT_FALSE(engine::FLOCK());
    engine::DBSELECTAREA("CUST");
    netaccess::NET_ULOCK();
    engine::DBSELECTAREA("OTHER");
    EXPECT_TRUE(engine::FLOCK());
    // Neither the call with no table nor the release shows a window.
    EXPECT_TRUE(ui.entries().empty());
    engine::DBCLOSEALL();
}

}  // namespace
