#include "kit/rt_application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "kit/resources.h"
#include "kit/rt_display.h"

namespace kit::rt {
namespace {
struct AppState {
    // Deleted only by the end routines, never by a static destructor: by then Qt's own
    // globals may be gone. A process that ends without the end routines leaves it to the OS.
    QApplication* ownApp = nullptr;
    int fallbackArgc = 1;
    char fallbackName[8] = "vorpex";
    char* fallbackArgv[2] = {fallbackName, nullptr};
    bool ending = false;
};

AppState& state() {
    static AppState s;
    return s;
}
}  // namespace

void CreateApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return;
    state().ownApp = NewApplication(argc, argv);
}

bool EnsureApplication() {
    if (!QCoreApplication::instance()) {
        auto& s = state();
        s.ownApp = NewApplication(s.fallbackArgc, s.fallbackArgv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void RunEndRoutines() {
    auto& s = state();
    if (s.ending) return;  // an error raised while ending goes straight to the exit
    s.ending = true;
    FREERESOURCES();
    engine::DBCLOSEALL();
    delete s.ownApp;
    s.ownApp = nullptr;
    s.ending = false;
}

void EndProgram(int exitCode) {
    RunEndRoutines();
    std::fflush(nullptr);
    std::exit(exitCode);
}

}  // namespace kit::rt
