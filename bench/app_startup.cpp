// From the program's start to its dialog on the screen, on the demo table (goal: under
// 300 ms). Each iteration starts the real executable from a copy of the built program
// folder, waits until its main window is mapped (the dialog is shown right after its
// background is painted), then closes it through its close box and waits for the exit.
//
// Needs an X display: run under `xvfb-run -a`. Xlib is loaded at run time, so the
// benchmark links nothing beyond the benchmark library.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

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

void BM_StartToFirstPaint(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    XApi x;
    if (display == nullptr || !x.Load()) {
        state.SkipWithError("needs an X display and libX11: run under xvfb-run -a");
        return;
    }
    const fs::path dist = fs::canonical("/proc/self/exe").parent_path().parent_path() / "dist";
    if (!fs::exists(dist / "vorpex")) {
        state.SkipWithError("the program folder (build/dist) is not built");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("vorpex-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(dist, folder, fs::copy_options::recursive);
    const std::string program = (folder / "vorpex").string();
    XApi::Display* d = x.OpenDisplay(nullptr);
    x.SetErrorHandler(reinterpret_cast<int (*)(XApi::Display*, void*)>(IgnoreXError));

    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        XApi::Window w = 0;
        while ((w = FindMapped(x, d, "Merquel Release 3.1")) == 0) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        if (w == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            state.SkipWithError("the dialog did not appear");
            break;
        }
        SendClose(x, d, w);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    x.CloseDisplay(d);
    fs::remove_all(folder);
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
