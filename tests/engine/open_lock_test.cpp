// Opens, share modes, NETERR, record and file locks, work areas.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/engine.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

// The share mode of each open, and whether the second open is expected to succeed.
struct ShareCase {
    bool firstShared;
    bool secondShared;
    bool secondOpens;
};

class ShareModes : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareModes, SecondOpenInThisProcess) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B"});
    const ShareCase& c = GetParam();
    ASSERT_TRUE(DBUSEAREA(true, "", path, "ONE", c.firstShared, false));
    EXPECT_FALSE(NETERR());
    EXPECT_EQ(DBUSEAREA(true, "", path, "TWO", c.secondShared, false), c.secondOpens);
    EXPECT_EQ(NETERR(), !c.secondOpens);
    // A refused open leaves the earlier area current.
    EXPECT_EQ(DBF(), c.secondOpens ? "TWO" : "ONE");
    DBCLOSEALL();
}

// Only shared after shared succeeds. An exclusive open on either side refuses the second open and
// sets NETERR.
INSTANTIATE_TEST_SUITE_P(Engine, ShareModes,
                         ::testing::Values(ShareCase{true, true, true}, ShareCase{true, false, false},
                                           ShareCase{false, true, false},
                                           ShareCase{false, false, false}));

// Runs `body` in a child process that holds what it opened until the parent says so.
class Child {
public:
    // Forks once. The child runs body, sends 'y' or 'n' down ready_, then blocks on release_ so
    // its opens and locks stay held. The parent blocks until that answer arrives, so succeeded()
    // is settled when construction returns.
    template <class Body>
    explicit Child(Body body) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {  // the child inherits the parent's work areas: use other aliases
            char ok = 'n';
            try {
                // An exception from body counts as 'n', so the parent is never left waiting for an
                // answer.
                ok = body() ? 'y' : 'n';
            } catch (...) {
            }
            (void)!::write(ready_[1], &ok, 1);
            char c;
            (void)!::read(release_[0], &c, 1);
            ::_exit(0);
        }
        (void)!::read(ready_[0], &answer_, 1);
    }
    bool succeeded() const { return answer_ == 'y'; }
    // Unblocks the child and waits for it to exit, so its opens and locks are gone on return.
    // Setting pid_ to -1 turns later calls, including the destructor's, into no-ops.
    void release() {
        if (pid_ <= 0) return;
        char c = 'x';
        (void)!::write(release_[1], &c, 1);
        int status;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    ~Child() { release(); }

private:
    // ready_ carries the answer from child to parent, and release_ carries the go-ahead from
    // parent to child.
    int ready_[2];
    int release_[2];
    pid_t pid_ = -1;
    // If the read fails, answer_ stays 0 and succeeded() reports false.
    char answer_ = 0;
};

TEST(EngineOpen, ExclusiveOpenInAnotherProcessRefusesUntilItCloses) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    {
        Child child([&] { return DBUSEAREA(true, "", path, "OTHER", false, false); });
        ASSERT_TRUE(child.succeeded());
        EXPECT_FALSE(DBUSEAREA(true, "", path, "CUST", true, false));
        EXPECT_TRUE(NETERR());
        // Once release returns, the child has exited, so the following shared open is no longer
        // refused.
        child.release();
    }
    EXPECT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    EXPECT_FALSE(NETERR());
    DBCLOSEALL();
}

TEST(EngineOpen, SharedOpenInAnotherProcessRefusesExclusiveOnly) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    Child child([&] { return DBUSEAREA(true, "", path, "OTHER", true, false); });
    ASSERT_TRUE(child.succeeded());
    // A shared open in another process refuses an exclusive open but not a shared one.
    EXPECT_FALSE(DBUSEAREA(true, "", path, "X", false, false));
    EXPECT_TRUE(NETERR());
    EXPECT_TRUE(DBUSEAREA(true, "", path, "Y", true, false));
    DBCLOSEALL();
}

TEST(EngineOpen, NetErrClearedByEachOpenAndKeptByClose) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "A1", false, false));
    EXPECT_FALSE(DBUSEAREA(true, "", path, "A2", true, false));
    EXPECT_TRUE(NETERR());
    // The refused A2 left A1 current, so A1 is what gets closed.
    DBCLOSEAREA();  // closes A1 (still current)
    EXPECT_TRUE(NETERR());
    DBCLOSEALL();
    // Closing does not touch NETERR. Only the next successful open clears it.
    EXPECT_TRUE(NETERR());
    EXPECT_TRUE(DBUSEAREA(true, "", path, "A3", true, false));
    EXPECT_FALSE(NETERR());
    DBCLOSEALL();
}

TEST(EngineOpen, AccessDeniedSetsNetErr) {
    // Root ignores file modes, so a refused open cannot be arranged.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(DBUSEAREA(true, "", path, "CUST", true, false));
    EXPECT_TRUE(NETERR());
}

TEST(EngineOpen, NamesAreMatchedIgnoringCase) {
    TempDir dir;
    engine_test::WriteLastTable(dir.path(), "cust.DBF", {"A"});
    // The file on disk is cust.DBF. The open asks for CUST.dbf with alias "cust" and still finds
    // it, and the alias reads back in upper case.
    EXPECT_TRUE(DBUSEAREA(true, "DBFCDX", dir.path() + "/CUST.dbf", "cust", true, false));
    EXPECT_EQ(DBF(), "CUST");
    EXPECT_EQ(FIELDNAME(1), "LAST");
    // A field number past the last field gives an empty name.
    EXPECT_EQ(FIELDNAME(2), "");
    DBCLOSEALL();
}

TEST(EngineWorkAreas, LowestFreeAreaFirstAndSelectionByAlias) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B", "C"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "A1", true, false));
    ASSERT_TRUE(DBUSEAREA(true, "", path, "A2", true, false));
    ASSERT_TRUE(DBUSEAREA(true, "", path, "A3", true, false));
    DBSELECTAREA("a1");
    DBCLOSEAREA();
    // The current area is still area 1, which is now empty.
    EXPECT_EQ(DBF(), "");
    EXPECT_EQ(FIELDNAME(1), "");
    // Area 1 is the lowest free area, so A4 lands there rather than in area 4.
    ASSERT_TRUE(DBUSEAREA(true, "", path, "A4", true, false));
    DBSELECTAREA(1);
    EXPECT_EQ(DBF(), "A4");
    DBSELECTAREA("A3");
    EXPECT_EQ(DBF(), "A3");
    EXPECT_EQ(RECCOUNT(), 3u);
    EXPECT_EQ(RECNO(), 1u);
    DBSKIP(2);
    EXPECT_EQ(FIELDGET("LAST").substr(0, 1), "C");
    DBSKIP(1);
    EXPECT_TRUE(DBEOF());
    // Past the last of three records, RECNO is one more than the count, here 4, and EOF is set.
    EXPECT_EQ(RECNO(), 4u);
    DBCLOSEALL();
    EXPECT_EQ(DBF(), "");
}

TEST(EngineWorkAreas, OpenInTheCurrentAreaClosesItsTableFirst) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", false, false));
    // With false as the first argument the open goes into the current area and closes its table
    // first. An exclusive reopen of the same file is therefore not refused by that table.
    EXPECT_TRUE(DBUSEAREA(false, "", path, "CUST", false, false));  // not refused by itself
    EXPECT_TRUE(DBUSEAREA(false, "", path, "AGAIN", true, false));
    EXPECT_EQ(DBF(), "AGAIN");
    // Both reopens reused area 1, so area 2 was never used.
    DBSELECTAREA(2);
    EXPECT_EQ(DBF(), "");
    DBCLOSEALL();
}

TEST(EngineWorkAreas, RecordCountInSharedUseFollowsTheFileSize) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B"}, 20);
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    EXPECT_EQ(RECCOUNT(), 2u);
    {  // another program appends a record (over the end-of-file mark) without updating the header
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0, std::ios::end);
        // end - 1 is the end-of-file mark. Writing from there appends one 21-byte record, a flag
        // byte plus 20 'Z', without changing the header's count.
        long end = static_cast<long>(f.tellp());
        f.seekp(end - 1);
        std::string rec = " " + std::string(20, 'Z');
        f.write(rec.data(), static_cast<std::streamsize>(rec.size()));
    }
    // In shared use the count follows the file size, so the appended record makes it 3.
    EXPECT_EQ(RECCOUNT(), 3u);
    DBCLOSEALL();
}

TEST(EngineLocks, RecordAndFileLocksExcludeEachOtherAcrossOpens) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "ONE", true, false));
    ASSERT_TRUE(DBUSEAREA(true, "", path, "TWO", true, false));

    DBSELECTAREA("ONE");
    ASSERT_TRUE(RLOCK());  // record 1
    DBSELECTAREA("TWO");
    EXPECT_FALSE(FLOCK());
    DBSKIP(1);
    EXPECT_TRUE(RLOCK());  // record 2 is free
    DBGOTOP();
    // The refused RLOCK also drops TWO's lock on record 2. The FLOCK in ONE that follows depends
    // on that.
    EXPECT_FALSE(RLOCK());  // record 1 is ONE's; TWO's lock on record 2 was dropped
    DBSELECTAREA("ONE");
    EXPECT_TRUE(FLOCK());  // nobody holds record 2 any more
    // Asking again while holding the file lock succeeds at once.
    EXPECT_TRUE(FLOCK());  // at once when already held
    // A record lock is granted while this open holds the file lock.
    EXPECT_TRUE(RLOCK());
    DBSELECTAREA("TWO");
    EXPECT_FALSE(RLOCK());
    EXPECT_FALSE(FLOCK());
    DBSELECTAREA("ONE");
    DBUNLOCK();
    DBSELECTAREA("TWO");
    EXPECT_TRUE(FLOCK());
    DBCLOSEALL();
}

TEST(EngineLocks, ExclusiveOpenLocksAtOnce) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", false, false));
    EXPECT_TRUE(FLOCK());
    EXPECT_TRUE(RLOCK());
    DBCLOSEALL();
}

TEST(EngineLocks, FileLockSeenByAnotherProcess) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(FLOCK());
    Child child([&] {
        return DBUSEAREA(true, "", path, "OTHER", true, false) && !RLOCK() && !FLOCK();
    });
    EXPECT_TRUE(child.succeeded());
    child.release();
    DBUNLOCK();
    // Only after DBUNLOCK can a new child take a record lock.
    Child after([&] { return DBUSEAREA(true, "", path, "OTHER", true, false) && RLOCK(); });
    EXPECT_TRUE(after.succeeded());
    DBCLOSEALL();
}

using engine_test::LockProbe;
using engine_test::ProbeLock;

TEST(EngineLocks, LocksSitOnTheAgreedBytes) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A", "B", "C"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    std::string cdx = dir.file("CUST.cdx");
    // Shared open: a read lock on 0x7FFFFFFF of the table and of its index.
    for (const std::string& f : {path, cdx}) {
        // ProbeLock reports the lock that would block the probe, or F_UNLCK when none would. A
        // write probe finds the shared read lock, while a read probe finds nothing because read
        // locks coexist.
        LockProbe p = ProbeLock(f, 0x7FFFFFFF, 1);
        EXPECT_EQ(p.type, F_RDLCK) << f;
        EXPECT_EQ(p.start, 0x7FFFFFFF) << f;
        EXPECT_EQ(p.length, 1) << f;
        EXPECT_EQ(ProbeLock(f, 0x7FFFFFFF, 1, F_RDLCK).type, F_UNLCK) << f;
    }
    // Nothing else is held between builds, the index writer byte included.
    EXPECT_EQ(ProbeLock(path, 0, 0x7FFFFFFF).type, F_UNLCK);
    EXPECT_EQ(ProbeLock(cdx, 0, 0x7FFFFFFF).type, F_UNLCK);

    DBSKIP(1);  // keys A, B, C: tag order is record order
    ASSERT_EQ(RECNO(), 2u);
    ASSERT_TRUE(RLOCK());
    LockProbe r = ProbeLock(path, 0, 0x7FFFFFFF);
    EXPECT_EQ(r.type, F_WRLCK);
    // The record lock sits at 0x7FFFFFFE minus the record number, so record 2 is locked at
    // 0x7FFFFFFC.
    EXPECT_EQ(r.start, 0x7FFFFFFE - 2);
    EXPECT_EQ(r.length, 1);

    ASSERT_TRUE(FLOCK());
    LockProbe f = ProbeLock(path, 0, 0x7FFFFFFF);
    EXPECT_EQ(f.type, F_WRLCK);
    EXPECT_EQ(f.start, 0x77FFFFFF);
    // The file lock covers 0x77FFFFFF through 0x7FFFFFFD, which includes record 2's byte.
    EXPECT_EQ(f.length, 0x7FFFFFF);
    // The byte just past the file lock stays free.
    EXPECT_EQ(ProbeLock(path, 0x7FFFFFFE, 1).type, F_UNLCK);
    DBUNLOCK();
    EXPECT_EQ(ProbeLock(path, 0, 0x7FFFFFFF).type, F_UNLCK);
    DBCLOSEALL();

    // An exclusive open holds the share byte with a write lock, so even a read probe is blocked.
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", false, false));
    for (const std::string& fl : {path, cdx}) {
        LockProbe p = ProbeLock(fl, 0x7FFFFFFF, 1, F_RDLCK);
        EXPECT_EQ(p.type, F_WRLCK) << fl;
        EXPECT_EQ(p.start, 0x7FFFFFFF) << fl;
    }
    DBCLOSEALL();
}

TEST(EngineLocks, TagWriteWaitsForTheIndexWriterLock) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"B", "A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    std::string cdx = dir.file("CUST.cdx");
    // Another program writes the index: a classic fcntl lock on its writer byte, which
    // conflicts with the engine's open-file-description locks even in this process.
    int fd = ::open(cdx.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
    std::atomic<bool> released{false};
    // After 300 ms the thread sets released and then closes fd, which drops the lock.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = true;
        ::close(fd);  // drops the lock
    });
    EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    // released is set before the close, so true here shows ORDCREATE returned only after the other
    // thread reached the close.
    EXPECT_TRUE(released);  // the write waited for the other writer
    other.join();
    // After the rebuild the table stands at the top: key "A" is record 2.
    EXPECT_EQ(RECNO(), 2u);
    EXPECT_EQ(ProbeLock(cdx, 0x7FFFFFFE, 1).type, F_UNLCK);  // and let go afterwards
    DBCLOSEALL();
}

}  // namespace
