// NET_RLOCK, NET_FLOCK and NET_ULOCK against locks that another open of the table holds.
#include <gtest/gtest.h>

#include "access/net_access.h"
#include "tests/access/access_harness.h"

using accesstest::kWaitTitle;
using accesstest::OtherUser;
using accesstest::SharedTable;
using accesstest::WindowLog;
using testsupport::BoxAnswerer;

namespace {

const std::string kRecordQuestion = "Not possible, to lock the record ! Try again ?";
const std::string kFileQuestion = "File-lock of CUST not possible !Try again ?";

// Opens CUST shared beside another user who holds record 1, and stands on record 1.
struct Contention {
    SharedTable table;
    OtherUser other{table.path, true};
    Contention() {
        other.lockRecord1();
        engine::DBUSEAREA(true, "", table.path, "CUST", true, false);
        engine::DBGOTOP();
    }
    ~Contention() { engine::DBCLOSEALL(); }
};

// Each window as a letter: W wait, Q question, A warning.
std::vector<std::string> letters(const WindowLog& log) {
    return log.named({{kWaitTitle, "W"}, {"Network Error !", "Q"}, {"Attention !", "A"}});
}

struct RecordCase {
    const char* name;
    int nTries;
    double nSeconds;
    std::vector<std::string> answers;
    int releaseAtWait;  // the other user unlocks when this wait comes up (0: never)
    bool expected;
    std::vector<std::string> windows;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class NetRlockCases : public ::testing::TestWithParam<RecordCase> {};

TEST_P(NetRlockCases, WaitsOnlyBetweenTriesOfASeries) {
    const RecordCase& c = GetParam();
    Contention setup;
    BoxAnswerer answerer(c.answers, {kWaitTitle});
    WindowLog log;
    if (c.releaseAtWait > 0) log.onShow(kWaitTitle, c.releaseAtWait, [&] { setup.other.unlock(); });

    EXPECT_EQ(netaccess::NET_RLOCK(c.nTries, c.nSeconds), c.expected);
    EXPECT_EQ(letters(log), c.windows);
    for (const auto& box : answerer.seen()) {
        if (box.title == "Network Error !") {
            EXPECT_EQ(box.text, kRecordQuestion);
        }
        if (box.title == "Attention !") {
            EXPECT_EQ(box.text, "Files are not saved !!!");
        }
    }
    EXPECT_EQ(answerer.pending(), 0u);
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

TEST(NetFlock, ThreeTriesWithoutPauseThenQuestionAndWarning) {
    Contention setup;
    BoxAnswerer answerer({"&No", "OK"});
    WindowLog log;

    EXPECT_FALSE(netaccess::NET_FLOCK(3));
    EXPECT_EQ(letters(log), (std::vector<std::string>{"Q", "A"}));
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[0].text, kFileQuestion);
    EXPECT_EQ(answerer.seen()[0].icon, "question");
    EXPECT_EQ(answerer.seen()[1].text, "Not possible to look CUST  !!!");
    EXPECT_EQ(answerer.seen()[1].icon, "warning");
}

TEST(NetFlock, YesAfterTheOtherUserLetGoLocksTheTable) {
    Contention setup;
    BoxAnswerer answerer({"&Yes"});
    WindowLog log;
    log.onShow("Network Error !", 1, [&] { setup.other.unlock(); });

    EXPECT_TRUE(netaccess::NET_FLOCK(3));
    EXPECT_EQ(letters(log), std::vector<std::string>{"Q"});
    // Held until NET_ULOCK: the other user cannot lock any record meanwhile.
    engine::DBSELECTAREA("OTHER");
    EXPECT_FALSE(engine::RLOCK());
    engine::DBSELECTAREA("CUST");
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
        BoxAnswerer answerer({});
        WindowLog log;
        engine::DBUSEAREA(true, "", table.path, "CUST", !c.exclusive, false);
        engine::DBGOTOP();
        if (c.fileLockFirst) {
            ASSERT_TRUE(engine::FLOCK());
        }
        EXPECT_TRUE(netaccess::NET_FLOCK(3));
        EXPECT_TRUE(netaccess::NET_RLOCK(3, 1));
        EXPECT_TRUE(log.titles().empty());
        engine::DBCLOSEALL();
    }
}

TEST(NetUlock, ReleasesTheTablesLocksAndIsQuietWithoutATable) {
    BoxAnswerer answerer({});
    netaccess::NET_ULOCK();  // no table in the current work area: nothing, no error

    SharedTable table;
    engine::DBUSEAREA(true, "", table.path, "CUST", true, false);
    ASSERT_TRUE(netaccess::NET_FLOCK(1));
    OtherUser other(table.path, true);
    engine::DBSELECTAREA("OTHER");
    EXPECT_FALSE(engine::FLOCK());
    engine::DBSELECTAREA("CUST");
    netaccess::NET_ULOCK();
    engine::DBSELECTAREA("OTHER");
    EXPECT_TRUE(engine::FLOCK());
    EXPECT_TRUE(answerer.seen().empty());
    engine::DBCLOSEALL();
}

}  // namespace
