// The table sort: in memory and past its memory budget (sorted runs in temporary
// files), for the narrowest and widest keys, with duplicates; a started sort with a
// read failure ahead of the walk; and tags over the narrowest and widest key fields.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/failure.h"
#include "engine/table_key_sort.h"
#include "engine/thread_start.h"
#include "tests/support/engine_fault_files.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;

namespace {

using Pairs = std::vector<std::pair<std::string, uint32_t>>;

// Records `from` to `to` - 1 of `values` (record 1 first) as (key at `width`, record), in
// tag order.
Pairs tagOrder(const std::vector<std::string>& values, uint32_t from, uint32_t to, size_t width) {
    Pairs out;
    for (uint32_t r = from; r < to; ++r) {
        std::string v = values[r - 1];
        v.resize(width, ' ');
        out.emplace_back(v, r);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Everything `sort` hands out, in its order.
Pairs handedOut(TableKeySort& sort, size_t width) {
    Pairs out;
    const uint8_t* key;
    uint32_t recno;
    while (sort.next(key, recno))
        out.emplace_back(std::string(reinterpret_cast<const char*>(key), width), recno);
    return out;
}

TEST(EngineSorter, TagsOverNarrowestAndWidestFields) {
    for (int width : {1, 240}) {
        SCOPED_TRACE(width);
        engine_test::TempDir dir;
        std::vector<std::string> values;
        for (int i = 0; i < 3000; ++i) {
            std::string v(static_cast<size_t>(width), ' ');
            v[0] = static_cast<char>('A' + i % 26);
            if (width > 1) v[static_cast<size_t>(width) - 1 - static_cast<size_t>(i % 50)] = 'x';
            values.push_back(v);
        }
        std::string table = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values, width);
        ASSERT_TRUE(DBUSEAREA(true, "", table, "CUST", true, false));
        ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1"),
                  tagOrder(values, 1, static_cast<uint32_t>(values.size()) + 1, static_cast<size_t>(width)));
        DBCLOSEALL();
    }
}

// Counts the unnamed temporary files opened: the sorted runs written past the budget.
class RunFileCounter : public FileLayer {
public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) ++opened;
        return FileLayer::Open(path, flags, mode);
    }
    std::atomic<int> opened{0};
};

struct TableSortCase {
    const char* name;
    int records;
    int width;        // of the key field
    int distinct;     // distinct keys; 1: every key the same
    size_t budget;    // bytes
    uint32_t first;   // the first record sorted
    uint32_t last;    // beyond the table: the file is shorter than asked
    uint32_t stopAt;  // 0: a plain sort; else started, finished before this record
    bool spills;      // past the budget: runs in temporary files
};

// The table sort against a plain sort of the same (key, record) pairs: one round or
// several (runs in files, merged range by range on threads, ranges cut inside equal
// keys), one thread or several, the narrowest and widest keys, keys differing past
// their first 8 bytes, many duplicates (equal keys in record order), a frequent key
// sorted in pieces, a sort started ahead of a walk that stops, a table shorter than
// asked for, an empty one.
TEST(EngineSorter, TableSortYieldsTagOrder) {
    const std::vector<TableSortCase> cases = {
        {"small, one thread", 5000, 20, 300, 64 << 20, 1, 5000, 0, false},
        {"one round, threads", 200000, 20, 5000, 64 << 20, 1, 200000, 0, false},
        {"rounds merged", 200000, 20, 5000, 2 << 20, 1, 200000, 0, true},
        {"one key, in pieces", 150000, 20, 1, 64 << 20, 1, 150000, 0, false},
        {"one key, rounds", 100000, 20, 1, 1 << 20, 1, 100000, 0, true},
        {"one-byte keys, one round", 100000, 1, 4, 64 << 20, 1, 100000, 0, false},
        {"one-byte keys, rounds", 100000, 1, 40, 1 << 20, 1, 100000, 0, true},
        {"one-byte keys, more ranges than output slots", 400000, 1, 40, 1 << 20, 1, 400000, 0, true},
        {"widest keys, one round", 20000, 240, 100, 64 << 20, 1, 20000, 0, false},
        {"widest keys, rounds", 30000, 240, 100, 1 << 20, 1, 30000, 0, true},
        {"from a later record", 90000, 20, 700, 64 << 20, 3001, 90000, 0, false},
        {"table shorter than asked", 70000, 20, 700, 1 << 20, 1, 80000, 0, true},
        {"empty table", 0, 20, 1, 1 << 20, 1, 0, 0, false},
        {"started, stopped", 200000, 20, 5000, 2 << 20, 1, 200000, 123457, true},
        {"started, run to the end", 120000, 20, 900, 64 << 20, 1, 120000, 120001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine_test::TempDir dir;
        std::mt19937 rng(static_cast<unsigned>(c.records));
        std::vector<std::string> values;
        for (int i = 0; i < c.records; ++i) {
            std::string v(static_cast<size_t>(c.width), ' ');
            unsigned k = static_cast<unsigned>(rng() % static_cast<unsigned>(c.distinct));
            for (size_t j = 0; j < v.size() && (k || j == 0); ++j, k /= 5) v[j] = "B aZ~"[k % 5];
            if (c.width > 8 && c.distinct > 1) v.back() = static_cast<char>('a' + rng() % 2);
            values.push_back(v);
        }
        std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values, c.width);
        DbfTable table;
        ASSERT_EQ(table.open(path, true), OpenOutcome::Opened);
        const DbfField& field = table.header().fields[table.header().findField("LAST")];
        RunFileCounter files;
        engine_test::ScopedFileLayer scoped(&files);
        TableKeySort sort(table, field, c.budget, dir.path());
        uint32_t end = std::min<uint32_t>(c.last, static_cast<uint32_t>(c.records)) + 1;
        if (c.stopAt == 0) {
            EXPECT_EQ(sort.sort(c.first, c.last), end);
        } else {
            sort.start(c.first, c.last);
            EXPECT_TRUE(sort.has(c.first));
            EXPECT_TRUE(sort.has(c.stopAt - 1));
            EXPECT_EQ(sort.has(static_cast<uint32_t>(c.records)), true);
            EXPECT_FALSE(sort.has(static_cast<uint32_t>(c.records) + 1));
            end = std::min(end, c.stopAt);
            sort.finishBefore(end);
        }
        const Pairs expected = tagOrder(values, c.first, end, field.length), got = handedOut(sort, field.length);
        EXPECT_TRUE(got == expected) << got.size() << " pairs, " << expected.size() << " expected";
        EXPECT_EQ(files.opened > 0, c.spills);
    }
}

// A started sort reads ahead of a walk that stops: a record whose read fails (a bad spot
// on the disk), or a round whose sorted run cannot be written, fails the walk only when
// the walk comes to a record it lost; one past the stop, or past the end of the file,
// leaves the records before the stop handed out whole, in one round or from the runs of
// the rounds before. The sort has read ahead as far as it can before the walk stops.
TEST(EngineSorter, FailureAheadOfTheStopIsNoError) {
    struct Case {
        const char* name;
        int records;
        size_t budget;
        uint32_t last;    // asked for; beyond the table: the file is shorter
        uint32_t failAt;  // the record whose read fails; 0: none
        int failRun;      // the sorted run whose writing fails (1: the first); 0: none
        uint32_t stopAt;  // the walk stops on this record; past `last`: no stop
        bool fails;
    };
    const uint32_t never = UINT32_MAX;
    const std::vector<Case> cases = {
        {"one round, failure far ahead", 100000, 64 << 20, 100000, 90000, 0, 30000, false},
        {"one round, failure right after the stop", 100000, 64 << 20, 100000, 30001, 0, 30000, false},
        {"one round, failure on the stop", 100000, 64 << 20, 100000, 30000, 0, 30000, true},
        {"one round, failure before the stop", 100000, 64 << 20, 100000, 29000, 0, 30000, true},
        {"one round, no stop", 100000, 64 << 20, 100000, 99999, 0, never, true},
        // The first 8192 records are handed out before their round: a failure among them.
        {"first records, failure after the stop", 100000, 64 << 20, 100000, 5000, 0, 3000, false},
        {"first records, failure before the stop", 100000, 64 << 20, 100000, 3000, 0, 5000, true},
        {"first records, failure on the first", 100000, 64 << 20, 100000, 1, 0, never, true},
        {"rounds, failure in a later round", 100000, 2 << 20, 100000, 90000, 0, 50000, false},
        {"rounds, failure in the stop's round", 100000, 2 << 20, 100000, 50001, 0, 50000, false},
        {"rounds, failure on a round's first record", 100000, 2 << 20, 100000, 8193, 0, 8192, false},
        {"rounds, failure on the stop", 100000, 2 << 20, 100000, 8193, 0, 8193, true},
        {"rounds, failure in an earlier round", 100000, 2 << 20, 100000, 40000, 0, 50000, true},
        {"failure past the end of the file", 70000, 2 << 20, 80000, 75000, 0, never, false},
        // Rounds of 8192 records: run 7 holds records 49153 to 57344.
        {"rounds, a later run not written", 100000, 2 << 20, 100000, 0, 7, 30000, false},
        {"rounds, the stop's run not written", 100000, 2 << 20, 100000, 0, 7, 50000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine_test::TempDir dir;
        std::vector<std::string> values;
        std::mt19937 rng(7);
        for (int i = 0; i < c.records; ++i) values.push_back("N" + std::to_string(rng() % 4000));
        std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
        // The runs are opened in their folder: watching it watches them alone.
        engine_test::FaultyFiles files(c.failRun ? dir.path() : path);
        if (c.failRun) files.failWrite(c.failRun);
        engine_test::ScopedFileLayer scoped(&files);
        DbfTable table;
        ASSERT_EQ(table.open(path, true), OpenOutcome::Opened);
        const DbfHeader& h = table.header();
        if (c.failAt) files.failReads(engine_test::RecordOffset(path, c.failAt), 1);
        const DbfField& field = h.fields[h.findField("LAST")];

        TableKeySort sort(table, field, c.budget, dir.path());
        bool failed = false;
        uint32_t end = 1;
        try {
            sort.start(1, c.last);
            while (end <= std::min(c.stopAt, c.last) && sort.has(end)) ++end;  // the walk
            end = std::min(end, c.stopAt);
            try {  // a look ahead the walk does not take: all is read, or failed
                sort.has(c.last);
            } catch (const Failure&) {
            }
            sort.finishBefore(end);
        } catch (const Failure& f) {
            failed = true;
            EXPECT_TRUE(f.error().canRetry);
            EXPECT_EQ(f.error().args,
                      std::vector<std::string>{c.failRun ? dir.path() + "/(sort run)" : path});
        }
        EXPECT_EQ(failed, c.fails);
        if (failed) continue;
        EXPECT_EQ(end, std::min<uint32_t>({c.stopAt, c.last + 1, uint32_t(c.records) + 1}));
        const Pairs expected = tagOrder(values, 1, end, field.length), got = handedOut(sort, field.length);
        EXPECT_TRUE(got == expected) << got.size() << " pairs, " << expected.size() << " expected";
    }
}

// Fails thread starts as a process at its limits does (EAGAIN): the `failAt`-th start
// alone, or every start from it on.
class FailingStarter : public ThreadStarter {
public:
    FailingStarter(int failAt, bool onwards) : failAt_(failAt), onwards_(onwards) {}
    std::thread start(std::function<void()> work) override {
        const int k = ++starts;
        if (k == failAt_ || (onwards_ && k > failAt_))
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused");
        ++started;
        return ThreadStarter::start(std::move(work));
    }
    std::atomic<int> starts{0}, started{0};

private:
    int failAt_;
    bool onwards_;
};

// Threads that cannot be started (the reading, moving, sorting and packing threads of a
// round, the sorters of the only round, the runner of a started sort, the writer of a
// run, the merge's workers): the sort goes on with the threads it has, or on the
// calling thread, and hands out the same pairs, also when none can be started at all.
TEST(EngineSorter, ThreadsThatCannotStartLeaveTheSameOrder) {
    struct Kind {
        const char* name;
        size_t budget;
        bool started;  // a started sort, walked and finished, or a plain one
    };
    const std::vector<Kind> kinds = {
        {"one round", 64 << 20, false},
        {"one round, started", 64 << 20, true},
        {"rounds", 1 << 20, false},
        {"rounds, started", 1 << 20, true},
    };
    struct Refusal {
        int failAt;
        bool onwards;
    };
    const std::vector<Refusal> refusals = {{1, true}, {1, false}, {2, false}, {3, false},
                                           {2, true}, {4, true},  {7, true}};
    engine_test::TempDir dir;
    std::mt19937 rng(11);
    std::vector<std::string> values;
    for (int i = 0; i < 150000; ++i) values.push_back("N" + std::to_string(rng() % 20000));
    const std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    DbfTable table;
    ASSERT_EQ(table.open(path, true), OpenOutcome::Opened);
    const DbfField& field = table.header().fields[0];
    const uint32_t records = static_cast<uint32_t>(values.size());
    const Pairs expected = tagOrder(values, 1, records + 1, field.length);
    for (const auto& kind : kinds) {
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(std::string(kind.name) + ", start " + std::to_string(refusal.failAt) +
                         (refusal.onwards ? " and on" : " alone") + " refused");
            FailingStarter starter(refusal.failAt, refusal.onwards);
            TableKeySort sort(table, field, kind.budget, dir.path(), starter);
            if (kind.started) {
                sort.start(1, records);
                for (uint32_t r = 1; r <= records; r = sort.readBefore()) ASSERT_TRUE(sort.has(r));
                EXPECT_FALSE(sort.has(records + 1));
                sort.finishBefore(records + 1);
            } else {
                EXPECT_EQ(sort.sort(1, records), records + 1);
            }
            EXPECT_TRUE(handedOut(sort, field.length) == expected);
            EXPECT_GT(starter.starts.load(), 0);
            if (refusal.failAt == 1 && refusal.onwards) {
                EXPECT_EQ(starter.started.load(), 0);
            }
        }
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs more address space than any limit here
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Builds CUST1 over the table at `path` in a child process of its own; the index bytes.
std::vector<uint8_t> buildInChild(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(DBUSEAREA(true, "", path, "CUST", false, false) && ORDCREATE("", "CUST1", "LAST", {}, false) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const std::string cdx = path.substr(0, path.size() - 4) + ".cdx";
    std::vector<uint8_t> bytes = engine_test::ReadFileBytes(cdx);
    std::filesystem::remove(cdx);
    return bytes;
}

// Limits this process's address space to what it uses now and `headroom` more, and
// makes a new thread's stack larger than that: no thread can be started (EAGAIN).
void limitAddressSpace(size_t headroom) {
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(1) << 30);
    pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
    const rlim_t limit = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    const struct rlimit lim {limit, limit};
    ::setrlimit(RLIMIT_AS, &lim);
}

// The start-up build in a process that can start no thread (under a limit on its
// address space, in a fresh process, so that no thread stack is kept for reuse): it
// writes the same index as a build with threads. With too little memory even for the
// sort's buffers, it fails as an I/O error on the table naming the step.
TEST(EngineSorter, BuildAtTheProcessLimits) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no thread stacks kept
    engine_test::TempDir dir;
    std::vector<std::string> values;
    std::mt19937 rng(5);
    for (int i = 0; i < 200000; ++i) values.push_back("N" + std::to_string(rng() % 30000));
    const std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    const std::vector<uint8_t> withThreads = buildInChild(path);
    ASSERT_FALSE(withThreads.empty());

    EXPECT_EXIT(
        {
            limitAddressSpace(64u << 20);
            pthread_t probe;
            if (::pthread_create(&probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0)
                ::_exit(3);  // the limit did not keep threads from starting
            const bool built = DBUSEAREA(true, "", path, "CUST", false, false) &&
                               ORDCREATE("", "CUST1", "LAST", {}, false);
            DBCLOSEALL();
            const bool same = built && engine_test::ReadFileBytes(dir.file("CUST.cdx")) == withThreads;
            std::filesystem::remove_all(dir.path());
            ::_exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EXIT(
        {
            limitAddressSpace(2u << 20);
            try {
                if (DBUSEAREA(true, "", path, "CUST", false, false)) ORDCREATE("", "CUST1", "LAST", {}, false);
                std::fprintf(stderr, "no failure\n");
            } catch (const EngineError& e) {
                std::fprintf(stderr, "%s | %s | %s | %s\n", e.error().description.c_str(),
                             e.error().args.at(0).c_str(), e.error().detail.c_str(),
                             e.error().canRetry ? "retry" : "no retry");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
            std::filesystem::remove_all(dir.path());
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0),
        "I/O error \\| .*CUST\\.dbf \\| cannot read and sort the keys: Cannot allocate memory \\| retry");
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The failure of a sort of the table at `path` past a small budget, its runs in the
// system's temporary folder, TMPDIR being `folder`; none when it sorts.
std::optional<Error> sortWithTempFolder(const std::string& path, const std::string& folder) {
    ScopedEnv tmpdir("TMPDIR", folder);
    DbfTable table;
    Error other;  // anything but a Failure
    if (table.open(path, true) != OpenOutcome::Opened) {
        other.description = "table not opened";
        return other;
    }
    TableKeySort sort(table, table.header().fields[0], 1 << 20, {});
    try {
        sort.sort(1, table.recordCount());
    } catch (const Failure& f) {
        return f.error();
    } catch (const std::exception& e) {
        other.description = std::string("not an engine failure: ") + e.what();
        return other;
    }
    return std::nullopt;
}

// A temporary folder for the sorted runs that is missing, a file or read-only: the sort
// fails with an I/O error naming the folder and saying why, and a retry may help.
// Read-only is a read-only mount in a mount namespace of a child of its own.
TEST(EngineSorter, UnusableTemporaryFolderIsNamed) {
    engine_test::TempDir dir;
    std::vector<std::string> values;
    for (int i = 0; i < 60000; ++i) values.push_back("N" + std::to_string(i * 7919 % 60000));
    const std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", values);
    const std::string aFile = dir.file("not-a-folder"), readOnly = dir.file("read-only");
    engine_test::WriteFileBytes(aFile, {1});
    std::filesystem::create_directory(readOnly);
    auto check = [](const std::optional<Error>& e, const std::string& folder, const std::string& why) {
        return e && e->description == "I/O error" && e->args == std::vector<std::string>{folder} &&
               e->detail == "cannot create a temporary file for sorting: " + why && e->canRetry;
    };
    for (const auto& [folder, why] : std::vector<std::pair<std::string, std::string>>{
             {dir.file("missing"), "No such file or directory"}, {aFile, "Not a directory"}}) {
        SCOPED_TRACE(folder);
        const std::optional<Error> e = sortWithTempFolder(path, folder);
        EXPECT_TRUE(check(e, folder, why)) << (e ? e->description + ": " + e->detail : "no failure");
    }
    EXPECT_FALSE(sortWithTempFolder(path, dir.path()).has_value());  // a usable one

    const pid_t child = ::fork();
    if (child == 0) {  // 0: as expected, 1: not, 2: no read-only mount to be had
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(readOnly.c_str(), readOnly.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(2);
        ::_exit(check(sortWithTempFolder(path, readOnly), readOnly, "Read-only file system") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace to make a read-only folder in";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a read-only temporary folder";
}

}  // namespace
