// Crash safety of tag writes and of the index's first creation: whatever write the
// process dies after, and whatever of the unflushed writes is lost, every tag reads
// back whole, old or new, and a new index appears only with its tag whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/index_temp_file.h"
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

bool tableSaysItHasAnIndex(const std::string& table) {
    return (engine_test::ReadFileBytes(table)[28] & 1) != 0;
}

// Every write of the first creation counted, the table's header included: wherever the
// process dies, there is no index, or one with the whole tag; and the table's header
// says it has one only when it is there.
TEST(EngineCrash, FirstCreationLeavesNoIndexOrTheWholeTag) {
    TempDir dir;
    const std::vector<std::string> values = names(500, 3);
    const Keys keys = sortedKeys(values);
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    const std::string cdx = dir.file("CUST.cdx");
    FaultyFiles counter("");
    ASSERT_TRUE(rebuild(table, counter, "CUST1"));
    const int total = counter.writes();
    for (CrashLoss loss : {CrashLoss::None, CrashLoss::Unsynced, CrashLoss::AllButLast}) {
        for (int k = 1; k <= total; ++k) {
            SCOPED_TRACE("crash after write " + std::to_string(k) + " of " + std::to_string(total) +
                         " loss " + std::to_string(static_cast<int>(loss)));
            std::filesystem::remove(cdx);
            engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
            FaultyFiles files("");
            files.crashAfterWrite(k, loss);
            rebuild(table, files, "CUST1");
            if (std::filesystem::exists(cdx)) {
                EXPECT_EQ(engine_test::ReadTagNames(cdx), std::vector<std::string>{"CUST1"});
                EXPECT_EQ(engine_test::ReadTagKeys(cdx, "CUST1"), keys);
            } else {
                EXPECT_FALSE(tableSaysItHasAnIndex(table)) << "the table names an index not there";
            }
        }
    }
}

// Temporary files that killed runs left are removed when the index is created; one that
// a live run writes (its writer lock byte held) stays, and so does every other file.
TEST(EngineCrash, LeftoversOfDeadRunsAreRemovedAndALiveOneKept) {
    TempDir dir;
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", names(50, 3));
    const std::vector<std::string> dead = {"CUST.cdx.0123456789abcdef.new",
                                           "CUST.cdx.fedcba9876543210.new"};
    const std::string live = "CUST.cdx.00000000deadbeef.new";
    // Not a temporary file of this index: other names, an upper-case token, another
    // length, another index, this process's id (a container's program has the same one
    // at every start).
    const std::vector<std::string> others = {
        "CUST.cdx.0123456789ABCDEF.new", "CUST.cdx.0123456789abcde.new",
        "CUST.cdx.0123456789abcdef.new.old", "OTHER.cdx.0123456789abcdef.new",
        "CUST.cdx.new" + std::to_string(::getpid()), "CUST.cdx.new1"};
    for (const auto& list : {dead, others})
        for (const auto& name : list)
            engine_test::WriteFileBytes(dir.file(name), std::vector<uint8_t>(700, 0x11));
    engine_test::WriteFileBytes(dir.file(live), std::vector<uint8_t>(1536, 0x22));
    engine_test::HeldByte writer(dir.file(live), 0x7FFFFFFE);

    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    DBCLOSEALL();
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), sortedKeys(names(50, 3)));
    for (const auto& name : dead) EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    for (const auto& name : others) EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    EXPECT_EQ(engine_test::ReadFileBytes(dir.file(live)), std::vector<uint8_t>(1536, 0x22));
}

// Another run's cleaner looks at the folder between this run's create of its temporary
// file and its lock, and removes the file: the creation goes on under a new name.
class CleanerBeforeTheLock : public FileLayer {
public:
    explicit CleanerBeforeTheLock(std::string index) : index_(std::move(index)) {}
    int Open(const std::string& path, int flags, mode_t mode) override {
        int fd = FileLayer::Open(path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT) && path.starts_with(index_ + ".")) {
            ++creates;
            if (creates == 1) RemoveDeadTemporaryIndexes(index_);
        }
        return fd;
    }
    int creates = 0;

private:
    std::string index_;
};

TEST(EngineCrash, CleanerBetweenCreateAndLockDoesNotFailTheCreation) {
    TempDir dir;
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", names(50, 3));
    engine_test::ScopedErrorHandler handler;
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    {
        CleanerBeforeTheLock cleaner(dir.file("CUST.cdx"));
        ScopedFileLayer scoped(&cleaner);
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_EQ(cleaner.creates, 2) << "the first temporary file was removed, a second one written";
    }
    DBCLOSEALL();
    EXPECT_TRUE(handler.errors.empty());
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"), sortedKeys(names(50, 3)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2) << "CUST.dbf and CUST.cdx only";
}

// Another program creates the index (with its own tag) while this run writes its
// temporary file: the link does not replace theirs; the new tag goes into it.
class IndexArrivesBeforeTheLink : public FileLayer {
public:
    explicit IndexArrivesBeforeTheLink(std::vector<uint8_t> theirs) : theirs_(std::move(theirs)) {}
    int Link(const std::string& from, const std::string& to) override {
        engine_test::WriteFileBytes(to, theirs_);
        return FileLayer::Link(from, to);
    }

private:
    std::vector<uint8_t> theirs_;
};

TEST(EngineCrash, IndexCreatedMeanwhileByAnotherProgramGetsTheTag) {
    TempDir dir, elsewhere;
    const std::vector<std::string> values = names(3000, 5);
    std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    std::string otherTable = engine_test::WriteLastTable(elsewhere.path(), "CUST.dbf", names(700, 9));
    ASSERT_TRUE(DBUSEAREA(true, "", otherTable, "THEIRS", true, false));
    ASSERT_TRUE(ORDCREATE("", "OTHER", "LAST", {}, false));
    DBCLOSEALL();
    ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
    {
        IndexArrivesBeforeTheLink other(engine_test::ReadFileBytes(elsewhere.file("CUST.cdx")));
        ScopedFileLayer scoped(&other);
        EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    }
    DBCLOSEALL();
    const std::string cdx = dir.file("CUST.cdx");
    EXPECT_EQ(engine_test::ReadTagNames(cdx), (std::vector<std::string>{"OTHER", "CUST1"}));
    EXPECT_EQ(engine_test::ReadTagKeys(cdx, "OTHER"), sortedKeys(names(700, 9)));
    EXPECT_EQ(engine_test::ReadTagKeys(cdx, "CUST1"), sortedKeys(values));
    EXPECT_TRUE(tableSaysItHasAnIndex(table));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2) << "CUST.dbf and CUST.cdx only";
}

// Creating files fails as in a folder the user may not write to; or a file created here
// cannot be locked, as on a file system without byte-range locks.
class NewFilesRefused : public FileLayer {
public:
    explicit NewFilesRefused(bool lockOnly) : lockOnly_(lockOnly) {}
    int Open(const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_CREAT) && !lockOnly_) {
            errno = EACCES;
            return -1;
        }
        int fd = FileLayer::Open(path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT)) created_.insert(fd);
        return fd;
    }
    int Close(int fd) override {
        created_.erase(fd);
        return FileLayer::Close(fd);
    }
    int Lock(int fd, LockKind kind, uint64_t start, uint64_t length, bool wait) override {
        if (created_.count(fd)) {
            errno = ENOLCK;
            return -1;
        }
        return FileLayer::Lock(fd, kind, start, length, wait);
    }

private:
    bool lockOnly_;
    std::set<int> created_;
};

TEST(EngineCrash, IndexThatCannotBeCreatedIsReportedUnderItsOwnName) {
    struct Case {
        bool lockOnly;
        const char* detail;
    };
    for (const Case& c : {Case{false, "cannot create the index file: Permission denied"},
                          Case{true, "cannot lock: No locks available"}}) {
        SCOPED_TRACE(c.detail);
        TempDir dir;
        std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", names(50, 3));
        engine_test::ScopedErrorHandler handler;
        const std::vector<Error>& errors = handler.errors;
        ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        {
            NewFilesRefused denied(c.lockOnly);
            ScopedFileLayer scoped(&denied);
            EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", {}, false));
        }
        DBCLOSEALL();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].args, std::vector<std::string>{dir.file("CUST.cdx")});
        EXPECT_EQ(errors[0].detail, c.detail);
        EXPECT_NE(errors[0].note.find(dir.file("CUST.cdx.")), std::string::npos) << errors[0].note;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1) << "only CUST.dbf";
    }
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
