// The build loop of ORDCREATE: when the progress and while callbacks run, and which
// records the tag holds after a stop.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

struct LoopCase {
    const char* name;
    int records;
    long step;
    int stopInProgressCall;  // 0: never; k: the k-th progress call returns false
    int stopAtWhileTest;     // 0: never; k: the while-callback's k-th test returns false
    std::vector<std::string> events;  // "P<record about to be visited or 'end'>", "W<n>"
    int keysInTag;
};

// Builds the event log: a progress call notes the number of while tests so far + 1
// (the record it runs on), or "end" when it runs after the walk.
class Recorder {
public:
    std::vector<std::string> events;
    int whileTests = 0;
    int progressCalls = 0;
    bool walkOver = false;
};

std::vector<std::string> run(const LoopCase& c, int& keys) {
    TempDir dir;
    std::vector<std::string> values;
    for (int i = 0; i < c.records; ++i) values.push_back("K" + std::to_string(1000 + i));
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    EXPECT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    Recorder r;
    bool stopped = false;
    OrderConditions cond;
    cond.all = true;
    cond.every = c.step;
    cond.startRecord = 1;
    cond.additive = true;
    cond.whileBlock = [&] {
        ++r.whileTests;
        r.events.push_back("W" + std::to_string(r.whileTests));
        if (c.stopAtWhileTest && r.whileTests == c.stopAtWhileTest) stopped = true;
        return !stopped;
    };
    cond.evalBlock = [&] {
        ++r.progressCalls;
        r.events.push_back("P");
        return !(c.stopInProgressCall && r.progressCalls == c.stopInProgressCall);
    };
    ORDCONDSET(cond);
    EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    auto tag = engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1");
    keys = static_cast<int>(tag.size());
    for (int i = 0; i < keys; ++i) EXPECT_EQ(tag[i].second, static_cast<uint32_t>(i + 1));
    DBCLOSEALL();
    return r.events;
}

// Compact notation: "P" progress call, "W" while test; numbers count repeats, e.g.
// {"P", "W5", "P", "W5", "P"}.
std::vector<std::string> expand(const std::vector<std::string>& compact) {
    std::vector<std::string> out;
    int w = 0;
    for (const auto& e : compact) {
        if (e == "P") {
            out.push_back("P");
            continue;
        }
        int n = std::stoi(e.substr(1));
        for (int i = 0; i < n; ++i) out.push_back("W" + std::to_string(++w));
    }
    return out;
}

TEST(EngineBuildLoop, CallSequences) {
    const std::vector<LoopCase> cases = {
        {"10 records step 5", 10, 5, 0, 0, {"P", "W5", "P", "W5", "P"}, 10},
        {"11 records step 5", 11, 5, 0, 0, {"P", "W5", "P", "W5", "P", "W1", "P"}, 11},
        {"1 record", 1, 5, 0, 0, {"P", "W1", "P"}, 1},
        {"step 1", 4, 1, 0, 0, {"P", "W1", "P", "W1", "P", "W1", "P", "W1", "P"}, 4},
        {"empty table", 0, 5, 0, 0, {}, 0},
        {"stop in 1st progress call", 12, 5, 1, 0, {"P"}, 0},
        {"stop in 3rd progress call", 20, 5, 3, 0, {"P", "W5", "P", "W5", "P"}, 10},
        {"stop in the call after the last", 10, 5, 3, 0, {"P", "W5", "P", "W5", "P"}, 10},
        {"while stops at record 11", 100, 5, 0, 11,
         {"P", "W5", "P", "W5", "P", "W1", "P"}, 10},
        {"while stops at record 1", 3, 5, 0, 1, {"P", "W1", "P"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int keys = -1;
        std::vector<std::string> events = run(c, keys);
        EXPECT_EQ(events, expand(c.events));
        EXPECT_EQ(keys, c.keysInTag);
    }
}

TEST(EngineBuildLoop, ProgressCallCountFollowsTheFormula) {
    for (int n : {1, 2, 5, 6, 7, 99, 100, 101}) {
        for (long s : {1L, 3L, 5L, 40L}) {
            SCOPED_TRACE("records " + std::to_string(n) + " step " + std::to_string(s));
            LoopCase c{"", n, s, 0, 0, {}, n};
            int keys = 0;
            std::vector<std::string> events = run(c, keys);
            long calls = std::count(events.begin(), events.end(), "P");
            EXPECT_EQ(calls, (n - 1) / s + 2);
            EXPECT_EQ(keys, n);
        }
    }
}

TEST(EngineBuildLoop, WhileCallbackStartsAtTheStartRecord) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B", "C", "D"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    OrderConditions cond;
    cond.all = true;
    cond.startRecord = 3;
    cond.whileBlock = [] { return true; };
    ORDCONDSET(cond);
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    auto keys = engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].second, 3u);

    // The conditions served that build only: the next one takes every record.
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1").size(), 4u);
}

}  // namespace
