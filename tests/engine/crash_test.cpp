// Crash safety of tag writes: whatever write the process dies after, and whatever of
// the unflushed writes is lost, every tag reads back whole, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/engine.h"
#include "engine/error.h"
#include "tests/support/engine_error_handler.h"
#include "tests/support/engine_fault_files.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::CrashLoss;
using engine_test::FaultyFiles;
using engine_test::ScopedFileLayer;
using engine_test::TempDir;

namespace {

using Keys = std::vector<std::pair<std::string, uint32_t>>;

std::vector<std::string> names(int n, int seed) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("K" + std::to_string((i * 7919 + seed) % 997));
    return v;
}

Keys sortedKeys(const std::vector<std::string>& values) {
    Keys k;
    for (size_t i = 0; i < values.size(); ++i) {
        std::string s = values[i];
        s.resize(20, ' ');
        k.emplace_back(s, static_cast<uint32_t>(i + 1));
    }
    std::sort(k.begin(), k.end());
    return k;
}

// Gives the table the rows `values`, keeping its header's production-index flag (byte
// 28), so that its index stays the one built over the old rows.
void rewriteRows(const std::string& dir, const std::string& table,
                 const std::vector<std::string>& values) {
    const uint8_t flags = engine_test::ReadFileBytes(table)[28];
    engine_test::WriteLastTable(dir, "CUST.dbf", values);
    auto fresh = engine_test::ReadFileBytes(table);
    fresh[28] = flags;
    engine_test::WriteFileBytes(table, fresh);
}

// A folder holding CUST.dbf with tags OTHER and CUST1 built over `oldValues`; then
// the table's rows are `newValues`, so a rebuild of CUST1 writes a different tree.
struct Scenario {
    TempDir dir;
    std::vector<std::string> oldValues = names(3000, 1);
    std::vector<std::string> newValues = names(3000, 500);
    std::string table;

    Scenario() {
        table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", oldValues);
        EXPECT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        EXPECT_TRUE(ORDCREATE("", "OTHER", "LAST", {}, false));
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));  // leaves freed pages behind
        DBCLOSEALL();
        snapshot = engine_test::ReadFileBytes(dir.file("CUST.cdx"));
        rewriteRows(dir.path(), table, newValues);
    }
    void restore() { engine_test::WriteFileBytes(dir.file("CUST.cdx"), snapshot); }
    std::vector<uint8_t> snapshot;
};

// Runs one rebuild of `tag` under `files`; true when it completed.
bool rebuild(const std::string& table, FaultyFiles& files, const std::string& tag) {
    ScopedFileLayer scoped(&files);
    bool done = false;
    try {
        EXPECT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        done = ORDCREATE("", tag, "LAST", {}, false);
    } catch (const engine_test::SimulatedCrash&) {
    } catch (const EngineError&) {
    }
    DBCLOSEALL();
    return done;
}

int writesOfOneRebuild(Scenario& s, const std::string& tag) {
    FaultyFiles counter(".cdx");
    EXPECT_TRUE(rebuild(s.table, counter, tag));
    s.restore();
    return counter.writes();
}

TEST(EngineCrash, EveryTagWholeAfterACrashAtAnyWrite) {
    Scenario s;
    Keys oldKeys = sortedKeys(s.oldValues), newKeys = sortedKeys(s.newValues);
    for (const std::string tag : {"CUST1", "NEWTAG"}) {
        int total = writesOfOneRebuild(s, tag);
        ASSERT_GE(total, 2);
        for (CrashLoss loss : {CrashLoss::None, CrashLoss::Unsynced, CrashLoss::AllButLast}) {
            for (int k = 1; k <= total; ++k) {
                SCOPED_TRACE(tag + " crash after write " + std::to_string(k) + " loss " +
                             std::to_string(static_cast<int>(loss)));
                s.restore();
                FaultyFiles files(".cdx");
                files.crashAfterWrite(k, loss);
                rebuild(s.table, files, tag);
                std::string cdx = s.dir.file("CUST.cdx");
                EXPECT_EQ(engine_test::ReadTagKeys(cdx, "OTHER"), oldKeys);
                Keys cust1 = engine_test::ReadTagKeys(cdx, "CUST1");
                if (tag == "CUST1") {
                    EXPECT_TRUE(cust1 == oldKeys || cust1 == newKeys);
                    if (k == total && loss != CrashLoss::Unsynced) {
                        EXPECT_EQ(cust1, newKeys);
                    }
                } else {
                    EXPECT_EQ(cust1, oldKeys);
                    auto tags = engine_test::ReadTagNames(cdx);
                    if (std::count(tags.begin(), tags.end(), "NEWTAG")) {
                        EXPECT_EQ(engine_test::ReadTagKeys(cdx, "NEWTAG"), newKeys);
                    }
                }
                // And the engine goes on: the next build completes.
                FaultyFiles plain(".cdx");
                EXPECT_TRUE(rebuild(s.table, plain, tag));
                EXPECT_EQ(engine_test::ReadTagKeys(cdx, tag), newKeys);
            }
        }
    }
}

TEST(EngineCrash, FailedWriteIsReportedAndLeavesTagsWhole) {
    Scenario s;
    Keys oldKeys = sortedKeys(s.oldValues);
    int total = writesOfOneRebuild(s, "CUST1");
    for (int k = 1; k <= total; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " fails");
        s.restore();
        FaultyFiles files(".cdx");
        files.failWrite(k);
        engine_test::ScopedErrorHandler handler;
        EXPECT_FALSE(rebuild(s.table, files, "CUST1"));
        const std::vector<Error>& errors = handler.errors;
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].description, "I/O error");
        EXPECT_EQ(errors[0].operation, "ORDCREATE");
        EXPECT_EQ(engine_test::ReadTagKeys(s.dir.file("CUST.cdx"), "OTHER"), oldKeys);
        Keys cust1 = engine_test::ReadTagKeys(s.dir.file("CUST.cdx"), "CUST1");
        EXPECT_TRUE(cust1 == oldKeys || cust1 == sortedKeys(s.newValues));
    }
}

TEST(EngineCrash, IndexCreationIsAllOrNothing) {
    TempDir dir;
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", names(500, 3));
    FaultyFiles counter(".new");
    ASSERT_TRUE(rebuild(table, counter, "CUST1"));
    int total = counter.writes();
    for (int k = 1; k <= total; ++k) {
        std::filesystem::remove(dir.file("CUST.cdx"));
        FaultyFiles files(".new");
        files.crashAfterWrite(k, CrashLoss::None);
        rebuild(table, files, "CUST1");
        EXPECT_FALSE(std::filesystem::exists(dir.file("CUST.cdx")));
    }
}

TEST(EngineCrash, LeftoversOfADeadRunDoNotBlockIndexCreation) {
    TempDir dir;
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", names(50, 3));
    // What earlier runs killed while creating the index may have left, this process's
    // id included (in a container the program has the same id at every start).
    for (std::string leftover : {"CUST.cdx.new" + std::to_string(::getpid()), std::string("CUST.cdx.new1"),
                                 std::string("CUST.cdx.0123456789abcdef.new")})
        engine_test::WriteFileBytes(dir.file(leftover), std::vector<uint8_t>(700, 0x11));
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), sortedKeys(names(50, 3)));
}

// Creating files fails as in a folder the user may not write to.
class NoNewFiles : public FileLayer {
public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        if (flags & O_CREAT) {
            errno = EACCES;
            return -1;
        }
        return FileLayer::Open(path, flags, mode);
    }
};

TEST(EngineCrash, IndexThatCannotBeCreatedIsReportedUnderItsOwnName) {
    TempDir dir;
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", names(50, 3));
    engine_test::ScopedErrorHandler handler;
    const std::vector<Error>& errors = handler.errors;
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    {
        NoNewFiles denied;
        ScopedFileLayer scoped(&denied);
        EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", {}, false));
    }
    DBCLOSEALL();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].args, std::vector<std::string>{dir.file("CUST.cdx")});
    EXPECT_EQ(errors[0].detail, "cannot create the index file: Permission denied");
    EXPECT_NE(errors[0].note.find(dir.file("CUST.cdx.")), std::string::npos) << errors[0].note;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1) << "only CUST.dbf";
}

TEST(EngineCrash, ProcessKilledDuringRebuilds) {
    TempDir dir;
    std::vector<std::string> a = names(60000, 11), b = names(60000, 77);
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", a);
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "OTHER", "LAST", {}, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    rewriteRows(dir.path(), table, b);  // each rebuild of CUST1 now writes another tree
    Keys keysA = sortedKeys(a), keysB = sortedKeys(b);
    for (int delayMs : {5, 17, 29, 43, 61, 83}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        pid_t pid = ::fork();
        if (pid == 0) {  // rebuilds CUST1 over the new rows until killed
            try {
                DBUSEAREA(true, "", table, "KILLED", true, false);
                for (;;) ORDCREATE("", "CUST1", "LAST", {}, false);
            } catch (...) {
            }
            ::_exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "OTHER"), keysA);
        Keys cust1 = engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1");
        EXPECT_TRUE(cust1 == keysA || cust1 == keysB) << "CUST1 is neither the old nor the new tree";
    }
    // The killed runs left nothing in the way of the next rebuild.
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "OTHER"), keysA);
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), keysB);
}

}  // namespace
