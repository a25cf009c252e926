// NET_USE and NET_CLOSE against real contention: another open of the same table in
// this process holds it, and a recorder answers the questions.
#include <gtest/gtest.h>

#include <memory>

#include "access/close_tries.h"
#include "access/net_access.h"
#include "engine/error.h"
#include "os/ascii.h"
#include "tests/access/access_harness.h"

using accesstest::OtherUser;
using accesstest::QuitCalled;
using accesstest::RecordingUi;
using accesstest::SharedTable;
using accesstest::WaitWord;

namespace {

const std::string kOpenTitle = "Network-error -> tester !";

struct OpenCase {
    const char* name;
    bool holderShared;      // how the other user holds the table; no holder when tries == 0
    bool hasHolder;
    bool lShared;           // how NET_USE opens it
    int nTries;
    double nTime;           // the open's wait time, 0 for none
    std::vector<std::string> answers;
    int releaseAtWait;      // the other user closes when this wait comes up (0: never)
    bool expected;
    std::vector<std::string> windows;  // "Q" question, "W" wait, in order
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class NetUseCases : public ::testing::TestWithParam<OpenCase> {};

TEST_P(NetUseCases, TriesAsksAndWaitsInSeries) {
    const OpenCase& c = GetParam();
    SharedTable table;
    RecordingUi ui(c.answers);
    std::unique_ptr<OtherUser> other;
    if (c.hasHolder) other = std::make_unique<OtherUser>(table.path, c.holderShared);
    if (c.releaseAtWait > 0) ui.onEntry("W", c.releaseAtWait, [&] { other->close(); });

    const bool result = netaccess::NET_USE(ui, table.path, "CUST", c.nTries, c.lShared, c.nTime);

    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(engine::DBF() == "CUST", c.expected) << "the table is open under the alias exactly when true";
    EXPECT_EQ(ui.letters(), c.windows);
    for (const auto& e : ui.entries()) {
        if (e.kind == "Q") {
            EXPECT_EQ(e.title, kOpenTitle);
        }
        if (e.kind == "W") {
            EXPECT_EQ(e.total, c.nTries);
            EXPECT_DOUBLE_EQ(e.seconds, c.nTime);
        }
    }
    EXPECT_EQ(ui.pending(), 0u);
    engine::DBCLOSEALL();
}

INSTANTIATE_TEST_SUITE_P(
    Series, NetUseCases,
    ::testing::Values(
        OpenCase{"FirstOpenSucceeds", false, false, true, 3, 0.01, {}, 0, true, {}},
        // try 1, question, Yes, wait 2 of 3, try 2, wait 1 of 3, try 3, try 4 at once, question, No
        OpenCase{"YesThenNo", false, true, true, 3, 0.01, {"&Yes", "&No"}, 0, false, {"Q", "W", "W", "Q"}},
        OpenCase{"YesThenNoWithoutWaitTime", false, true, true, 3, 0, {"&Yes", "&No"}, 0, false, {"Q", "Q"}},
        OpenCase{"ReleasedBeforeTry3", false, true, true, 3, 0.01, {"&Yes"}, 2, true, {"Q", "W", "W"}},
        OpenCase{"OneTryAsksAfterEveryTryAndNeverWaits", false, true, true, 1, 0.01,
                 {"&Yes", "&Yes", "&No"}, 0, false, {"Q", "Q", "Q"}},
        OpenCase{"ExclusiveRefusedBySharedUser", true, true, false, 2, 0, {"&No"}, 0, false, {"Q"}},
        OpenCase{"SharedNextToSharedUser", true, true, true, 3, 0, {}, 0, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetUse, QuestionNamesModeAndUpperCasedFileAndUser) {
    struct Mode {
        bool lShared;
        const char* status;
    };
    for (Mode mode : {Mode{true, "SHARED"}, Mode{false, "EXCLUSIVE"}}) {
        SharedTable table;
        const std::string file = table.dir.path() + "/Cust.dbf";  // found ignoring case
        RecordingUi ui({"&No"}, "Some.User");
        OtherUser other(table.path, false);
        EXPECT_FALSE(netaccess::NET_USE(ui, file, "CUST", 3, mode.lShared));
        ASSERT_EQ(ui.entries().size(), 1u);
        const std::string upper = os::UpperAscii(file);
        EXPECT_EQ(ui.entries()[0].kind, "Q");
        EXPECT_EQ(ui.entries()[0].text,
                  std::string("Open ") + mode.status + "  of " + upper + " not possible ! try again ?");
        EXPECT_EQ(ui.entries()[0].title, "Network-error -> Some.User !") << "the user's name as given";
        other.close();
    }
}

// "&Default" in the error dialog lets a failed open go on with the network-error flag
// clear and no table open: that is a failed try, never a success.
TEST(NetUse, OpenGivenUpByDefaultAnswerIsNoSuccess) {
    engine_test::TempDir dir;
    const std::string junk = dir.file("JUNK.dbf");
    engine_test::WriteFileBytes(junk, std::vector<uint8_t>(7, 0x41));  // not a table
    int errors = 0;
    engine::SetErrorHandler([&](const engine::Error& e) {
        ++errors;
        return e.canDefault ? engine::ErrorAnswer::Default : engine::ErrorAnswer::Retry;
    });
    RecordingUi ui({"&No"});

    EXPECT_FALSE(netaccess::NET_USE(ui, junk, "CUST", 3, true));
    engine::SetErrorHandler({});
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(engine::NETERR());
    EXPECT_EQ(engine::DBF(), "");
    EXPECT_EQ(ui.letters(), std::vector<std::string>{"Q"}) << "the failed try asks as a refused open does";
}

// A missing file is never opened: the warning names the file as given, then the
// resource library is released, every table closed and the program ended.
TEST(NetUse, MissingFileWarnsReleasesClosesAndQuits) {
    SharedTable table;
    OtherUser other(table.path, true);  // a table that the end must close
    const std::string file = table.dir.path() + "/Missing/Cust.Dbf";
    RecordingUi ui({"OK"});

    EXPECT_THROW(netaccess::NET_USE(ui, file, "CUST", 3, true), QuitCalled);
    EXPECT_EQ(ui.words(), (std::vector<std::string>{"A", "release", "quit"})) << "no open is tried";
    EXPECT_EQ(ui.entries()[0].text, "File -> " + file + " is missing !");
    EXPECT_EQ(ui.entries()[0].title, "Attention !");
    engine::DBSELECTAREA(1);
    EXPECT_EQ(engine::DBF(), "") << "the other table was closed before the end";
    EXPECT_EQ(ui.pending(), 0u);
}

TEST(NetClose, ClosesAtTheFirstTry) {
    struct CloseCase {
        const char* name;
        bool openFirst;
        bool failedOpenFirst;  // leaves the network-error flag set and the other user's table current
    };
    for (CloseCase c : {CloseCase{"AfterGoodOpen", true, false}, CloseCase{"NoTableFlagClear", false, false},
                        CloseCase{"FlagStillSetByFailedOpen", false, true}}) {
        SCOPED_TRACE(c.name);
        SharedTable table;
        RecordingUi ui;
        if (c.openFirst) {
            ASSERT_TRUE(netaccess::NET_USE(ui, table.path, "CUST", 3, true));
        }
        std::unique_ptr<OtherUser> other;
        if (c.failedOpenFirst) {
            other = std::make_unique<OtherUser>(table.path, false);
            engine::DBUSEAREA(true, "", table.path, "CUST", true, false);
            ASSERT_TRUE(engine::NETERR());
        }
        EXPECT_TRUE(netaccess::NET_CLOSE(ui, 3, 2));
        EXPECT_EQ(engine::DBF(), "");
        EXPECT_TRUE(ui.entries().empty());
        engine::DBCLOSEALL();
    }
}

// The engine's close cannot fail, so the series after a failed close runs over a close
// that fails a given number of times. Each Yes waits with the whole series shown left.
TEST(NetClose, AsksAfterEachFailedCloseAndWaitsAfterYes) {
    struct Case {
        const char* name;
        int failures;  // closes that fail before one succeeds
        int nTries;
        double nSeconds;
        std::vector<std::string> answers;
        bool expected;
        std::vector<std::string> log;
        int closes;
    };
    const std::string w332 = WaitWord(3, 3, 2);
    for (const Case& c :
         {Case{"YesYesThenClosed", 2, 3, 2, {"&Yes", "&Yes"}, true, {"Q", w332, "Q", w332}, 3},
          Case{"No", 2, 3, 2, {"&No"}, false, {"Q"}, 1},
          Case{"NoWaitWithoutSeconds", 1, 3, 0, {"&Yes"}, true, {"Q"}, 2},
          Case{"OneTryShowsOneOfOne", 1, 0, 1, {"&Yes"}, true, {"Q", WaitWord(1, 1, 1)}, 2}}) {
        SCOPED_TRACE(c.name);
        RecordingUi ui(c.answers);
        int closes = 0;
        const bool result = netaccess::CloseWithTries(ui, c.nTries, c.nSeconds, "CUST", [&] {
            return ++closes > c.failures;
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(ui.words(), c.log);
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(ui.pending(), 0u);
        for (const auto& e : ui.entries()) {
            if (e.kind == "Q") {
                EXPECT_EQ(e.text, "Close of file : CUST not possible ! Try again ?");
                EXPECT_EQ(e.title, "Network-Error !");
            }
        }
    }
}

}  // namespace
