// The tag build (ORDCREATE over LAST C 20 of ~200-byte records) against SQLite's
// CREATE INDEX on the same keys and record numbers, same run.
//
// Each measured build runs in a child process, so its peak resident memory, page
// faults and time in the kernel are its own: counters "peak_rss_mib", "page_faults",
// "sys_ms" and, for our build, "leaf_fill" (share of leaf bytes in use). BM_OpenWithIndex times the open of the table with its index (the index is
// checked whole on every open). Tables are made once per size in $VORPEX_BENCH_DIR
// (default: the system's temporary folder) and kept for later runs. Faster must not
// mean different: each built index file is compared with the digest recorded from a
// known good build.
//
// BM_OrdCreateWithProgress is the "&Build Index" case: a progress call every 40
// records that sleeps 1 ms through the kit's sleep, as the dialog's fastest animation
// setting does. Counters: the sleeps' total as measured and how far it exceeds 1 ms a
// call, the build beyond the sleeps, and that against a rebuild without conditions
// (the median of three).
//
//   bench_engine_build                         1,000,000 records
//   VORPEX_BENCH_10M=1 bench_engine_build      also 10,000,000 records (2 GB table)
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/cdx_index.h"
#include "engine/dbf_header.h"
#include "engine/engine.h"
#include "engine/file_layer.h"
#include "engine/tag_reader.h"
#include "os/sleep.h"
#include "tools/file_digest.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLastWidth = 20;

fs::path benchDir() {
    const char* d = std::getenv("VORPEX_BENCH_DIR");
    fs::path p = d ? fs::path(d) : fs::temp_directory_path() / "vorpex-bench";
    fs::create_directories(p);
    return p;
}

// Surnames with a skewed distribution (many duplicates) and about 4% blanks.
class NameSource {
public:
    NameSource() : rng_(20240101) {
        static const char* parts[] = {"Mc", "an", "er", "son", "berg", "ov", "ez", "ley", "ton",
                                      "ski", "mann", "ard", "el", "in", "ow", "ing"};
        for (int i = 0; i < 5000; ++i) {
            std::string n(1, static_cast<char>('A' + rng_() % 26));
            int k = 1 + static_cast<int>(rng_() % 3);
            for (int j = 0; j < k; ++j) n += parts[rng_() % 16];
            n.resize(std::min<size_t>(n.size(), kLastWidth));
            names_.push_back(n);
        }
    }
    std::string next() {
        if (rng_() % 25 == 0) return std::string();
        double u = std::uniform_real_distribution<double>(0, 1)(rng_);
        return names_[static_cast<size_t>(u * u * u * static_cast<double>(names_.size()))];
    }

private:
    std::mt19937_64 rng_;
    std::vector<std::string> names_;
};

struct Dataset {
    fs::path dbf;
    fs::path sqlite;
};

Dataset makeDataset(uint32_t records) {
    fs::path dir = benchDir() / ("n" + std::to_string(records));
    fs::create_directories(dir);
    Dataset d{dir / "CUST.dbf", dir / "cust.sqlite"};
    if (fs::exists(dir / "complete")) return d;

    std::vector<engine::DbfField> fields = {{"LAST", 'C', 0, kLastWidth, 0},  {"FIRST", 'C', 0, 20, 0},
                                            {"STREET", 'C', 0, 100, 0},       {"CITY", 'C', 0, 30, 0},
                                            {"ZIP", 'C', 0, 10, 0},           {"NOTE", 'C', 0, 19, 0}};
    std::vector<uint8_t> header = engine::EncodeDbfHeader(fields, records, 0);
    std::ofstream out(d.dbf, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));

    sqlite3* db = nullptr;
    fs::remove(d.sqlite);
    sqlite3_open(d.sqlite.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE cust(last TEXT, recno INTEGER); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cust VALUES(?, ?)", -1, &ins, nullptr);

    NameSource names;
    std::string rec(200, ' ');
    std::vector<char> block;
    block.reserve(1 << 22);
    for (uint32_t r = 1; r <= records; ++r) {
        std::string last = names.next();
        last.resize(kLastWidth, ' ');
        std::fill(rec.begin(), rec.end(), ' ');
        std::memcpy(&rec[1], last.data(), kLastWidth);
        std::string first = "F" + std::to_string(r % 977);
        std::memcpy(&rec[21], first.data(), first.size());
        std::memcpy(&rec[41], "1 Long Street Name", 18);
        block.insert(block.end(), rec.begin(), rec.end());
        if (block.size() >= (1 << 22)) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
        sqlite3_bind_text(ins, 1, last.data(), kLastWidth, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, r);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    block.push_back(0x1A);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out.close();
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::ofstream(dir / "complete") << "ok\n";
    return d;
}

struct ChildResult {
    double seconds = 0;
    double peakRssMib = 0;
    double pageFaults = 0;   // minor and major
    double systemSeconds = 0;  // the child's time in the kernel
    bool ok = false;
};

// Runs `work` in a child; wall time around it, the child's peak resident memory, page
// faults and time in the kernel.
template <class Work>
ChildResult inChild(Work work) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    ChildResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakRssMib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.pageFaults = static_cast<double>(usage.ru_minflt + usage.ru_majflt);
    r.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double leafFill(const fs::path& cdx) {
    engine::File f;
    if (engine::File::Open(cdx.string(), false, f) != 0) return 0;
    engine::FileSource src(f);
    src.refresh();
    auto tags = engine::ReadIndex(src);
    std::vector<uint32_t> pages;
    engine::WalkTag(src, tags.at(0).header, &pages, nullptr);
    uint64_t leaves = 0, freeBytes = 0;
    uint8_t page[engine::kPageSize];
    for (uint32_t off : pages) {
        src.read(off, page, sizeof page);
        if (!(page[0] & 2)) continue;
        ++leaves;
        freeBytes += static_cast<uint64_t>(page[12] | (page[13] << 8));
    }
    return leaves ? 1.0 - static_cast<double>(freeBytes) / (static_cast<double>(leaves) * 488.0) : 0;
}

// Digests of CUST.cdx after the build, by table size, from a known good build.
const char* expectedDigest(int64_t records) {
    switch (records) {
        case 1000000: return "caa10ce7c409cad0";
        case 10000000: return "5237ee7bdbbf1261";
        default: return "";
    }
}

std::string hex(uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
    return s;
}

// False (and the benchmark marked failed) when the index bytes differ from the record.
bool sameBytesAsRecorded(benchmark::State& state, const fs::path& cdx) {
    std::string got = hex(demo::FileDigest(cdx.string()));
    std::string want = expectedDigest(state.range(0));
    state.SetLabel("cdx " + got);
    if (want.empty() || got == want) return true;
    state.SkipWithError(("index bytes differ from the recorded build: " + got + " != " + want).c_str());
    return false;
}

void BM_OrdCreate(benchmark::State& state) {
    Dataset d = makeDataset(static_cast<uint32_t>(state.range(0)));
    fs::path cdx = d.dbf.parent_path() / "CUST.cdx";
    ChildResult last;
    for (auto _ : state) {
        fs::remove(cdx);
        last = inChild([&] {
            return engine::DBUSEAREA(true, "", d.dbf.string(), "CUST", false, false) &&
                   engine::ORDCREATE("", "CUST1", "LAST", {}, false);
        });
        if (!last.ok) state.SkipWithError("build failed");
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_rss_mib"] = last.peakRssMib;
    state.counters["page_faults"] = last.pageFaults;
    state.counters["sys_ms"] = last.systemSeconds * 1e3;
    state.counters["leaf_fill"] = leafFill(cdx);
    state.counters["records"] = static_cast<double>(state.range(0));
    sameBytesAsRecorded(state, cdx);
}

void BM_OrdCreateWithProgress(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Dataset d = makeDataset(static_cast<uint32_t>(state.range(0)));
    fs::path cdx = d.dbf.parent_path() / "CUST.cdx";
    double plain = 0, withCalls = 0, slept = 0;
    long calls = 0;
    for (auto _ : state) {
        fs::remove(cdx);
        if (!engine::DBUSEAREA(true, "", d.dbf.string(), "CUST", false, false)) {
            state.SkipWithError("cannot open the table");
            return;
        }
        // The reference is the same tag built without conditions (the start-up build:
        // no walk, nothing asked per record). It replaces the tag, as "&Build Index"
        // does: both builds first check the tree they replace. The median of three, so
        // that one disturbed run does not move the share.
        engine::ORDCREATE("", "CUST1", "LAST", {}, false);
        std::vector<double> plainRuns;
        for (int i = 0; i < 3; ++i) {
            auto t0 = Clock::now();
            engine::ORDCREATE("", "CUST1", "LAST", {}, false);
            plainRuns.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        std::sort(plainRuns.begin(), plainRuns.end());
        Clock::duration sleeping{};
        calls = 0;
        engine::OrderConditions cond;
        cond.all = true;
        cond.every = 40;
        cond.startRecord = 1;
        cond.whileBlock = [] { return true; };
        cond.evalBlock = [&] {
            ++calls;
            auto s = Clock::now();
            os::SleepAtLeast(1);  // the kit's SLEEP
            sleeping += Clock::now() - s;
            return true;
        };
        engine::ORDCONDSET(cond);
        auto t2 = Clock::now();
        engine::ORDCREATE("", "CUST1", "LAST", {}, false);
        auto t3 = Clock::now();
        engine::DBCLOSEALL();
        plain = plainRuns[1];
        withCalls = std::chrono::duration<double>(t3 - t2).count();
        slept = std::chrono::duration<double>(sleeping).count();
        state.SetIterationTime(withCalls - slept);
    }
    // "The sleeps" are the time measured inside them, waking included; how much that
    // exceeds the delays asked for is shown apart (oversleep_ms).
    state.counters["progress_calls"] = static_cast<double>(calls);
    state.counters["sleep_ms"] = slept * 1e3;
    state.counters["oversleep_ms"] = slept * 1e3 - static_cast<double>(calls);
    state.counters["plain_rebuild_ms"] = plain * 1e3;
    state.counters["beyond_sleep_ms"] = (withCalls - slept) * 1e3;
    state.counters["overhead_share"] = plain > 0 ? (withCalls - slept - plain) / plain : 0;
}

void BM_SqliteCreateIndex(benchmark::State& state) {
    Dataset d = makeDataset(static_cast<uint32_t>(state.range(0)));
    ChildResult last;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(d.sqlite.c_str(), &db);
        sqlite3_exec(db, "DROP INDEX IF EXISTS cust_last;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        last = inChild([&] {
            sqlite3* c = nullptr;
            if (sqlite3_open(d.sqlite.c_str(), &c) != SQLITE_OK) return false;
            bool ok = sqlite3_exec(c, "CREATE INDEX cust_last ON cust(last, recno);", nullptr,
                                   nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(c);
            return ok;
        });
        if (!last.ok) state.SkipWithError("CREATE INDEX failed");
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_rss_mib"] = last.peakRssMib;
    state.counters["page_faults"] = last.pageFaults;
    state.counters["sys_ms"] = last.systemSeconds * 1e3;
}

// Opening the table with its index, which checks every tag's whole tree first.
void BM_OpenWithIndex(benchmark::State& state) {
    Dataset d = makeDataset(static_cast<uint32_t>(state.range(0)));
    fs::path cdx = d.dbf.parent_path() / "CUST.cdx";
    if (!fs::exists(cdx) && !inChild([&] {
            return engine::DBUSEAREA(true, "", d.dbf.string(), "CUST", false, false) &&
                   engine::ORDCREATE("", "CUST1", "LAST", {}, false);
        }).ok)
        state.SkipWithError("build failed");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool opened = engine::DBUSEAREA(true, "", d.dbf.string(), "CUST", true, false);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        engine::DBCLOSEALL();
        if (!opened) state.SkipWithError("open failed");
    }
    state.counters["index_mib"] = static_cast<double>(fs::file_size(cdx)) / (1024.0 * 1024.0);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000000);
    if (const char* big = std::getenv("VORPEX_BENCH_10M"); big && *big == '1') b->Arg(10000000);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_OrdCreate)->Apply(sizes);
BENCHMARK(BM_SqliteCreateIndex)->Apply(sizes);
BENCHMARK(BM_OpenWithIndex)->Apply(sizes);
BENCHMARK(BM_OrdCreateWithProgress)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
