// From the program's start to its dialog on the screen, on the demo table (goal: under
// 300 ms). Each iteration starts the real executable from a copy of the built program
// folder, waits until its main window is mapped (the dialog is shown right after its
// background is painted), then closes it through its close box and waits for the exit.
//
// BM_StartupBuild is the start-up build of the index tag as the user meets it: the
// same launch on a large table (1,000,000 records; also 10,000,000 with
// VORPEX_BENCH_10M=1) less the launch on a 10-record table, each without an index file
// so that every launch builds the tag from scratch; in the same run SQLite's
// CREATE INDEX (last, recno) over the same keys. Counters: the best of each, their
// ratio, and the program's peak resident memory on the large table above that on the
// small one.
//
// Needs an X display: run under `xvfb-run -a`. Xlib is loaded at run time.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/dbf_header.h"
#include "tools/demo_table.h"

namespace {

namespace fs = std::filesystem;

// The few Xlib calls needed, with Xlib's own types reduced to what is used.
struct XApi {
    using Display = void;
    using Window = unsigned long;
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Window (*DefaultRootWindow)(Display*) = nullptr;
    int (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*FetchName)(Display*, Window, char**) = nullptr;
    int (*Free)(void*) = nullptr;
    int (*GetWindowAttributes)(Display*, Window, void*) = nullptr;
    unsigned long (*InternAtom)(Display*, const char*, int) = nullptr;
    int (*SendEvent)(Display*, Window, int, long, void*) = nullptr;
    int (*Sync)(Display*, int) = nullptr;
    void* (*SetErrorHandler)(int (*)(Display*, void*)) = nullptr;

    bool Load() {
        void* lib = dlopen("libX11.so.6", RTLD_NOW);
        if (lib == nullptr) {
            return false;
        }
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(OpenDisplay, "XOpenDisplay") && get(CloseDisplay, "XCloseDisplay") &&
               get(DefaultRootWindow, "XDefaultRootWindow") && get(QueryTree, "XQueryTree") &&
               get(FetchName, "XFetchName") && get(Free, "XFree") &&
               get(GetWindowAttributes, "XGetWindowAttributes") && get(InternAtom, "XInternAtom") &&
               get(SendEvent, "XSendEvent") && get(Sync, "XSync") &&
               get(SetErrorHandler, "XSetErrorHandler");
    }
};

// A window may vanish between listing and asking: ignore such errors.
int IgnoreXError(void*, void*) { return 0; }

// The mapped top-level window titled `title`, or 0.
XApi::Window FindMapped(XApi& x, XApi::Display* d, const char* title) {
    XApi::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XApi::Window found = 0;
    if (x.QueryTree(d, x.DefaultRootWindow(d), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    alignas(16) unsigned char attributes[256];  // XWindowAttributes is smaller
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (x.FetchName(d, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0 && x.GetWindowAttributes(d, children[i], attributes) != 0) {
                // map_state: after x, y, width, height, border_width, depth, visual,
                // root, class, bit_gravity, win_gravity, backing_store, backing_planes,
                // backing_pixel, save_under, colormap, map_installed.
                struct Head {
                    int x, y, width, height, border_width, depth;
                    void* visual;
                    unsigned long root;
                    int c_class, bit_gravity, win_gravity, backing_store;
                    unsigned long backing_planes, backing_pixel;
                    int save_under;
                    unsigned long colormap;
                    int map_installed, map_state;
                };
                const auto* head = reinterpret_cast<const Head*>(attributes);
                if (head->map_state == 2) {  // IsViewable
                    found = children[i];
                }
            }
            x.Free(name);
        }
    }
    if (children != nullptr) {
        x.Free(children);
    }
    return found;
}

// The window manager's close request, as the close box sends it.
void SendClose(XApi& x, XApi::Display* d, XApi::Window w) {
    struct {
        int type;
        unsigned long serial;
        int send_event;
        void* display;
        unsigned long window;
        unsigned long message_type;
        int format;
        long l[5];
    } event{};
    event.type = 33;  // ClientMessage
    event.window = w;
    event.message_type = x.InternAtom(d, "WM_PROTOCOLS", 0);
    event.format = 32;
    event.l[0] = static_cast<long>(x.InternAtom(d, "WM_DELETE_WINDOW", 0));
    unsigned char padded[192] = {};  // XEvent is 192 bytes
    std::memcpy(padded, &event, sizeof event);
    x.SendEvent(d, w, 0, 0, padded);
    x.Sync(d, 0);
}

// A private copy of the built program folder, removed with the object.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& tag) {
        const fs::path dist = fs::canonical("/proc/self/exe").parent_path().parent_path() / "dist";
        folder_ = fs::temp_directory_path() / ("vorpex-bench-" + tag + "-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        if (fs::exists(dist / "vorpex")) fs::copy(dist, folder_, fs::copy_options::recursive);
    }
    ~ProgramCopy() { fs::remove_all(folder_); }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    bool built() const { return fs::exists(folder_ / "vorpex"); }
    fs::path file(const char* name) const { return folder_ / name; }

private:
    fs::path folder_;
};

struct Launch {
    double seconds = 0;     // from the start to the dialog on screen
    double peakRssMib = 0;  // of the whole run, closing included
    bool shown = false;
};

// Starts `program`, waits for its dialog, closes it through its close box.
Launch LaunchToDialog(XApi& x, XApi::Display* d, const std::string& program) {
    Launch r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    XApi::Window w = 0;
    while ((w = FindMapped(x, d, "Merquel Release 3.1")) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.shown = w != 0;
    if (w == 0) {
        kill(pid, SIGKILL);
    } else {
        SendClose(x, d, w);
    }
    int status = 0;
    struct rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.peakRssMib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

void BM_StartToFirstPaint(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    XApi x;
    if (display == nullptr || !x.Load()) {
        state.SkipWithError("needs an X display and libX11: run under xvfb-run -a");
        return;
    }
    ProgramCopy copy("demo");
    if (!copy.built()) {
        state.SkipWithError("the program folder (build/dist) is not built");
        return;
    }
    const std::string program = copy.file("vorpex").string();
    XApi::Display* d = x.OpenDisplay(nullptr);
    x.SetErrorHandler(reinterpret_cast<int (*)(XApi::Display*, void*)>(IgnoreXError));

    for (auto _ : state) {
        const Launch launch = LaunchToDialog(x, d, program);
        state.SetIterationTime(launch.seconds);
        if (!launch.shown) {
            state.SkipWithError("the dialog did not appear");
            break;
        }
    }
    x.CloseDisplay(d);
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The table's LAST keys with their record numbers into a fresh SQLite table.
bool FillSqlite(const fs::path& dbf, const fs::path& db) {
    std::ifstream in(dbf, std::ios::binary);
    std::vector<uint8_t> head(64 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    const engine::DbfHeader h = engine::ParseDbfHeader(head.data(), head.size(), fs::file_size(dbf),
                                                       dbf.string());
    const int field = h.findField("LAST");
    if (field < 0) {
        return false;
    }
    const engine::DbfField& last = h.fields[static_cast<size_t>(field)];
    fs::remove(db);
    sqlite3* c = nullptr;
    sqlite3_open(db.c_str(), &c);
    sqlite3_exec(c, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                    "CREATE TABLE cust(last TEXT, recno INTEGER); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(c, "INSERT INTO cust VALUES(?, ?)", -1, &ins, nullptr);
    in.clear();
    in.seekg(h.headerLength);
    std::vector<char> rec(h.recordLength);
    for (int64_t r = 1; r <= static_cast<int64_t>(h.storedRecordCount); ++r) {
        in.read(rec.data(), static_cast<std::streamsize>(rec.size()));
        sqlite3_bind_text(ins, 1, rec.data() + last.offset, last.length, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, r);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    const bool ok = sqlite3_exec(c, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(c);
    return ok;
}

// SQLite's CREATE INDEX in a child process, after dropping the index; wall time.
double SqliteCreateIndex(const fs::path& db) {
    sqlite3* c = nullptr;
    sqlite3_open(db.c_str(), &c);
    sqlite3_exec(c, "DROP INDEX IF EXISTS cust_last;", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        sqlite3* k = nullptr;
        bool ok = sqlite3_open(db.c_str(), &k) == SQLITE_OK &&
                  sqlite3_exec(k, "CREATE INDEX cust_last ON cust(last, recno);", nullptr, nullptr,
                               nullptr) == SQLITE_OK;
        sqlite3_close(k);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_StartupBuild(benchmark::State& state) {
    XApi x;
    if (std::getenv("DISPLAY") == nullptr || !x.Load()) {
        state.SkipWithError("needs an X display and libX11: run under xvfb-run -a");
        return;
    }
    ProgramCopy small("small"), large("large");
    if (!small.built() || !large.built()) {
        state.SkipWithError("the program folder (build/dist) is not built");
        return;
    }
    demo::WriteDemoTable(small.file("CUST.dbf").string(), 10, demo::kDemoSeed);
    demo::WriteDemoTable(large.file("CUST.dbf").string(), static_cast<uint32_t>(state.range(0)),
                         demo::kDemoSeed);
    if (!FillSqlite(large.file("CUST.dbf"), large.file("cust.sqlite"))) {
        state.SkipWithError("cannot fill the SQLite table");
        return;
    }
    XApi::Display* d = x.OpenDisplay(nullptr);
    x.SetErrorHandler(reinterpret_cast<int (*)(XApi::Display*, void*)>(IgnoreXError));
    constexpr double kNone = std::numeric_limits<double>::max();
    double bestSmall = kNone, bestLarge = kNone, bestSqlite = kNone, rssSmall = 0, rssLarge = 0;
    for (auto _ : state) {
        fs::remove(small.file("CUST.cdx"));
        fs::remove(large.file("CUST.cdx"));
        const Launch s = LaunchToDialog(x, d, small.file("vorpex").string());
        const Launch l = LaunchToDialog(x, d, large.file("vorpex").string());
        const double q = SqliteCreateIndex(large.file("cust.sqlite"));
        if (!s.shown || !l.shown || q < 0) {
            state.SkipWithError("a launch or SQLite's CREATE INDEX failed");
            break;
        }
        state.SetIterationTime(std::max(l.seconds - s.seconds, 0.0));
        bestSmall = std::min(bestSmall, s.seconds);
        bestLarge = std::min(bestLarge, l.seconds);
        bestSqlite = std::min(bestSqlite, q);
        rssSmall = s.peakRssMib;
        rssLarge = l.peakRssMib;
    }
    x.CloseDisplay(d);
    if (bestSqlite == kNone) {
        return;
    }
    state.counters["small_ms"] = bestSmall * 1e3;
    state.counters["large_ms"] = bestLarge * 1e3;
    state.counters["build_ms"] = (bestLarge - bestSmall) * 1e3;
    state.counters["sqlite_ms"] = bestSqlite * 1e3;
    state.counters["ratio"] = (bestLarge - bestSmall) / bestSqlite;
    state.counters["rss_above_small_mib"] = rssLarge - rssSmall;
}

void StartupSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000000);
    if (const char* big = std::getenv("VORPEX_BENCH_10M"); big != nullptr && *big == '1') {
        b->Arg(10000000);
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}
BENCHMARK(BM_StartupBuild)->Apply(StartupSizes);

}  // namespace

BENCHMARK_MAIN();
