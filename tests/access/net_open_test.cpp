// NET_USE and NET_CLOSE against real contention: another open of the same table in
// this process holds it, and the tests answer the real question boxes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "access/net_access.h"
#include "engine/error.h"
#include "kit/runtime.h"
#include "tests/access/access_harness.h"

using accesstest::kWaitTitle;
using accesstest::OtherUser;
using accesstest::SharedTable;
using accesstest::WindowLog;
using testsupport::BoxAnswerer;

namespace {

std::string openTitle() { return "Network-error -> " + kit::WNETGETUSER() + " !"; }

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
    std::vector<std::string> windows;  // "Q" question, "W" wait dialog, in order
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class NetUseCases : public ::testing::TestWithParam<OpenCase> {};

TEST_P(NetUseCases, TriesAsksAndWaitsInSeries) {
    const OpenCase& c = GetParam();
    SharedTable table;
    BoxAnswerer answerer(c.answers, {kWaitTitle});
    WindowLog log;
    std::unique_ptr<OtherUser> other;
    if (c.hasHolder) other = std::make_unique<OtherUser>(table.path, c.holderShared);
    if (c.releaseAtWait > 0) log.onShow(kWaitTitle, c.releaseAtWait, [&] { other->close(); });

    std::unique_ptr<netaccess::OpenWaitTime> wait;
    if (c.nTime > 0) wait = std::make_unique<netaccess::OpenWaitTime>(c.nTime);
    const bool result = netaccess::NET_USE(table.path, "CUST", c.nTries, c.lShared);

    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(engine::DBF() == "CUST", c.expected) << "the table is open under the alias exactly when true";
    EXPECT_EQ(log.named({{kWaitTitle, "W"}, {openTitle(), "Q"}}), c.windows);
    EXPECT_EQ(answerer.pending(), 0u);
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
        BoxAnswerer answerer({"&No"});
        OtherUser other(table.path, false);
        EXPECT_FALSE(netaccess::NET_USE(file, "CUST", 3, mode.lShared));
        ASSERT_EQ(answerer.seen().size(), 1u);
        std::string upper = file;
        for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(answerer.seen()[0].text,
                  std::string("Open ") + mode.status + "  of " + upper + " not possible ! try again ?");
        EXPECT_EQ(answerer.seen()[0].title, openTitle());
        EXPECT_EQ(answerer.seen()[0].icon, "question");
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
    BoxAnswerer answerer({"&No"});

    EXPECT_FALSE(netaccess::NET_USE(junk, "CUST", 3, true));
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(engine::NETERR());
    EXPECT_EQ(engine::DBF(), "");
    EXPECT_EQ(answerer.seen().size(), 1u) << "the failed try asks as a refused open does";
    engine::SetErrorHandler({});
}

// Ends the process through the missing-file path; the parent checks what it saw.
TEST(NetUseChild, DISABLED_MissingFile) {
    BoxAnswerer answerer({"OK"});
    answerer.setEcho(true);
    netaccess::NET_USE(std::getenv("ACCESS_TEST_FILE"), "CUST", 3, true);
    ADD_FAILURE() << "NET_USE returned for a missing file";
}

TEST(NetUse, MissingFileWarnsWithTheNameAsGivenAndEndsWithZero) {
    engine_test::TempDir dir;
    const std::string file = dir.path() + "/Missing/Cust.Dbf";
    auto child = testsupport::RunTestInChild("NetUseChild.DISABLED_MissingFile",
                                             {"ACCESS_TEST_FILE=" + file});
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[box] title=Attention !; icon=warning; buttons=OK; answer=OK; text=File -> " +
                                file + " is missing !"),
              std::string::npos)
        << child.output;
    EXPECT_EQ(child.output.find("title=Network-error"), std::string::npos) << "no open is tried";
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
        BoxAnswerer answerer({});
        if (c.openFirst) {
            ASSERT_TRUE(netaccess::NET_USE(table.path, "CUST", 3, true));
        }
        std::unique_ptr<OtherUser> other;
        if (c.failedOpenFirst) {
            other = std::make_unique<OtherUser>(table.path, false);
            engine::DBUSEAREA(true, "", table.path, "CUST", true, false);
            ASSERT_TRUE(engine::NETERR());
        }
        EXPECT_TRUE(netaccess::NET_CLOSE(3, 2));
        EXPECT_EQ(engine::DBF(), "");
        EXPECT_TRUE(answerer.seen().empty());
        engine::DBCLOSEALL();
    }
}

}  // namespace
