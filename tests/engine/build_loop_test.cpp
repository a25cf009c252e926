// The build loop of ORDCREATE and of OrderBuild driven by its caller: when the progress
// and while callbacks run, which records the tag holds after a stop, and what a failure
// in the middle of a build does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include "engine/engine.h"
#include "engine/dbf_table.h"
#include "engine/error.h"
#include "tests/support/engine_error_handler.h"
#include "tests/support/engine_fault_files.h"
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

// How the build is driven: ORDCONDSET + ORDCREATE, or the caller's own loop over an
// OrderBuild with the same callbacks.
enum class Driver { OrdCreate, OrderBuild };

// Builds CUST1 with `cond` the way `driver` says; returns whether the tag was written.
bool build(Driver driver, const OrderConditions& cond) {
    if (driver == Driver::OrdCreate) {
        ORDCONDSET(cond);
        return ORDCREATE("", "CUST1", "LAST", {}, false);
    }
    engine::OrderBuild b({"", "CUST1", "LAST", {}, false},
                         {cond.startRecord, cond.whileBlock, cond.every});
    while (b.Next())
        if (!cond.evalBlock()) b.Stop();
    return b.Written();
}

std::vector<std::string> run(const LoopCase& c, int& keys, Driver driver = Driver::OrdCreate) {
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
    EXPECT_TRUE(build(driver, cond));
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
    for (Driver driver : {Driver::OrdCreate, Driver::OrderBuild}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (driver == Driver::OrdCreate ? " by ORDCREATE" : " by OrderBuild"));
            int keys = -1;
            std::vector<std::string> events = run(c, keys, driver);
            EXPECT_EQ(events, expand(c.events));
            EXPECT_EQ(keys, c.keysInTag);
        }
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

// Record numbers of the tag's keys, in tag order (the values are in record order).
std::vector<uint32_t> keyedRecords(const TempDir& dir) {
    std::vector<uint32_t> out;
    for (const auto& [key, recno] : engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"))
        out.push_back(recno);
    return out;
}

TEST(EngineBuildLoop, StartRecordCountsWithAWhileConditionOrWithoutAll) {
    struct Case {
        bool all;
        bool whileSet;
        std::vector<uint32_t> keyed;
    };
    const std::vector<Case> cases = {
        {true, false, {1, 2, 3, 4}},
        {false, false, {3, 4}},
        {true, true, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("all ") + (c.all ? "yes" : "no") + ", while " +
                     (c.whileSet ? "set" : "none"));
        TempDir dir;
        std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B", "C", "D"});
        ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
        OrderConditions cond;
        cond.all = c.all;
        cond.startRecord = 3;
        if (c.whileSet) cond.whileBlock = [] { return true; };
        ORDCONDSET(cond);
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_EQ(keyedRecords(dir), c.keyed);

        // The conditions served that build only: the next one takes every record.
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_EQ(keyedRecords(dir), (std::vector<uint32_t>{1, 2, 3, 4}));
        DBCLOSEALL();
    }
}

// A build whose first write to the index fails, answered as `answer`: Retry walks the
// table again from the first record, with every callback; Default ends it unwritten,
// without the closing progress call.
TEST(EngineBuildLoop, FailedWriteRetriedWalksAgainDefaultWritesNothing) {
    struct Case {
        ErrorAnswer answer;
        std::vector<std::string> events;
        bool written;
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {ErrorAnswer::Retry, {"P", "W5", "P", "W5", "P", "W5", "P", "W5", "P"}, true,
         {"OTHER", "CUST1"}},
        {ErrorAnswer::Default, {"P", "W5", "P", "W5"}, false, {"OTHER"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer == ErrorAnswer::Retry ? "Retry" : "Default");
        TempDir dir;
        std::vector<std::string> values;
        for (int i = 0; i < 10; ++i) values.push_back("K" + std::to_string(1000 - i));
        std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
        ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
        ASSERT_TRUE(ORDCREATE("", "OTHER", "LAST", {}, false));
        DBCLOSEALL();

        std::vector<std::string> events;
        int whileTests = 0;
        engine_test::FaultyFiles files(".cdx");
        files.failWrite(1);
        engine_test::ScopedErrorHandler handler({c.answer});
        bool written;
        {
            engine_test::ScopedFileLayer scoped(&files);  // watches the files opened from now on
            ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
            engine::OrderBuild b({"", "CUST1", "LAST", {}, false},
                                 {1, [&] {
                                      events.push_back("W" + std::to_string(++whileTests));
                                      return true;
                                  },
                                  5});
            while (b.Next()) events.push_back("P");
            written = b.Written();
            DBCLOSEALL();
        }
        EXPECT_EQ(events, expand(c.events));
        EXPECT_EQ(written, c.written);
        ASSERT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(handler.errors[0].operation, "ORDCREATE");
        EXPECT_TRUE(handler.errors[0].canRetry);
        EXPECT_EQ(engine_test::ReadTagNames(dir.file("CUST.cdx")), c.tags);
        if (c.written) {
            EXPECT_EQ(keyedRecords(dir).size(), 10u);
        }
    }
}

// The keys are read ahead of the walk on other threads: a record whose read fails
// fails the build (retryable, naming the table) only when the walk comes to it; past a
// stop it leaves exactly the tag the stop leaves without the failure.
TEST(EngineBuildLoop, ReadFailureFailsTheBuildOnlyWhereTheWalkComes) {
    struct Case {
        int failAt;  // the record whose read fails
        int stopAt;  // the while-callback's test that returns false; 0: never
        bool fails;
    };
    const int records = 200000;  // several reading threads
    const std::vector<Case> cases = {
        {190000, 1000, false},  // in another thread's slice
        {1001, 1000, false},    // in the same read as the stop
        {1000, 1000, true},     // the stop's own record: the walk reads it
        {999, 1000, true},
        {190000, 0, true},
        {1, 0, true},
    };
    std::vector<std::string> values;
    for (int i = 0; i < records; ++i) {  // descending: tag order is reverse record order
        std::string v = std::to_string(records - i);
        values.push_back("K" + std::string(6 - v.size(), '0') + v);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE("read fails at " + std::to_string(c.failAt) + ", stop at " +
                     std::to_string(c.stopAt));
        TempDir dir;
        std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
        engine_test::FaultyFiles files("CUST.dbf");
        engine_test::ScopedErrorHandler handler({ErrorAnswer::Default});
        bool written;
        {
            engine_test::ScopedFileLayer scoped(&files);
            ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
            files.failReads(engine_test::RecordOffset(path, static_cast<uint32_t>(c.failAt)), 1);
            OrderConditions cond;
            int tests = 0;
            cond.whileBlock = [&] { return ++tests != c.stopAt; };
            ORDCONDSET(cond);
            written = ORDCREATE("", "CUST1", "LAST", {}, false);
            DBCLOSEALL();
        }
        EXPECT_EQ(written, !c.fails);
        if (c.fails) {
            ASSERT_EQ(handler.errors.size(), 1u);
            EXPECT_EQ(handler.errors[0].description, "I/O error");
            EXPECT_TRUE(handler.errors[0].canRetry);
            EXPECT_EQ(handler.errors[0].args, std::vector<std::string>{path});
            continue;
        }
        EXPECT_TRUE(handler.errors.empty());
        std::vector<uint32_t> expected;
        for (int r = c.stopAt - 1; r >= 1; --r) expected.push_back(static_cast<uint32_t>(r));
        EXPECT_EQ(keyedRecords(dir), expected);
    }
}

// Counts the reads of CUST.dbf through an open the engine has closed already (its
// descriptor given back, or taken as -1 from the closed open).
class ReadsAfterClose : public FileLayer {
public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        const int fd = FileLayer::Open(path, flags, mode);
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.erase(fd);
        if (fd >= 0 && path.ends_with("CUST.dbf")) table_.insert(fd);
        return fd;
    }
    int Close(int fd) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (table_.erase(fd)) closed_.insert(fd);
        }
        return FileLayer::Close(fd);
    }
    ssize_t ReadAt(int fd, void* buf, size_t n, uint64_t offset) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fd < 0 || closed_.count(fd)) ++reads;
        }
        return FileLayer::ReadAt(fd, buf, n, offset);
    }
    int reads = 0;

private:
    std::mutex mutex_;
    std::set<int> table_, closed_;
};

// Whether no open holds a lock on the table's share-mode byte: another program could
// open it exclusively. Asked past the file layer, whose opens are watched.
bool shareLockFree(const std::string& path) {
    return engine_test::ProbeLock(path, kShareLockByte, 1).type == F_UNLCK;
}

// The tables closed during a build whose keys are read ahead on other threads (in a
// progress call, then the next step or none; in the while callback; in the key block):
// the reading threads are stopped before the table goes, so none reads it after its
// close, its locks go at once, and the build touches the area no more: the next step
// fails without writing, and no callback runs on the closed table.
TEST(EngineBuildLoop, ClosingTheTablesStopsTheReadAhead) {
    enum class Where { ProgressCall, WhileCallback, KeyBlock };
    struct Case {
        const char* name;
        Where where;
        bool nextStep;  // after the close: another step of the build, or it is dropped
    };
    const std::vector<Case> cases = {
        {"in a progress call, then the next step", Where::ProgressCall, true},
        {"in a progress call, then the build dropped", Where::ProgressCall, false},
        {"in the while callback", Where::WhileCallback, true},
        {"in the key block", Where::KeyBlock, true},
    };
    TempDir dir;
    std::vector<std::string> values;
    for (uint64_t i = 0; i < 300000; ++i) values.push_back("K" + std::to_string(i * 7919 % 300000));
    const std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadsAfterClose files;
        engine_test::ScopedFileLayer scoped(&files);
        engine_test::ScopedErrorHandler handler({ErrorAnswer::Default});
        ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
        bool closed = false, exclusiveAfterClose = false;
        int callsAfterClose = 0, whileCalls = 0;
        auto closeAll = [&] {
            DBCLOSEALL();
            closed = true;
            exclusiveAfterClose = shareLockFree(path);
        };
        std::function<std::string()> keyBlock;
        if (c.where == Where::KeyBlock) {
            keyBlock = [&] {
                callsAfterClose += closed;
                if (!closed) closeAll();
                return values[0] + std::string(20 - values[0].size(), ' ');
            };
        }
        bool written;
        {
            engine::OrderBuild b({"", "CUST1", "LAST", keyBlock, false},
                                 {1,
                                  [&] {
                                      callsAfterClose += closed;
                                      if (++whileCalls == 3 && c.where == Where::WhileCallback) closeAll();
                                      return true;
                                  },
                                  1000});
            int progressCalls = 0;
            while (b.Next()) {
                callsAfterClose += closed;
                if (++progressCalls == 1 && c.where == Where::ProgressCall) {
                    closeAll();
                    if (!c.nextStep) break;
                }
            }
            written = b.Written();
        }
        EXPECT_TRUE(closed);
        EXPECT_EQ(files.reads, 0) << "reads of the table after its close";
        EXPECT_TRUE(exclusiveAfterClose);
        EXPECT_EQ(callsAfterClose, 0);
        EXPECT_FALSE(written);
        EXPECT_FALSE(std::filesystem::exists(dir.file("CUST.cdx")));
        if (c.nextStep) {
            ASSERT_EQ(handler.errors.size(), 1u);
            EXPECT_EQ(handler.errors[0].detail, "the table was closed during the tag build");
        } else {
            EXPECT_TRUE(handler.errors.empty());
        }
    }
}

}  // namespace
