#include "kit/rt_application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "kit/resources.h"
#include "kit/rt_display.h"
#include "kit/rt_paint_threads.h"
#include "kit/rt_state.h"

namespace kit::rt {
namespace {
// Qt's application object exists once per process, so this state does too.
struct AppState {
    // Deleted only by the end routines, never by a static destructor: by then Qt's own
    // globals may be gone. A process that ends without the end routines leaves it to the OS.
    QApplication* programApp = nullptr;   // made by CreateApplication
    QApplication* fallbackApp = nullptr;  // made by EnsureApplication; never deleted
    int fallbackArgc = 1;
    char fallbackName[8] = "vorpex";
    char* fallbackArgv[2] = {fallbackName, nullptr};
    std::function<void()> atEnd;
    int kitDialogs = 0;
    bool ending = false;
};

AppState& state() {
    static AppState s;
    return s;
}
}  // namespace

bool CreateApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return false;
    state().programApp = NewApplication(argc, argv);
    StartPaintThreads();
    return true;
}

bool EnsureApplication() {
    if (!QCoreApplication::instance()) {
        auto& s = state();
        s.fallbackApp = NewApplication(s.fallbackArgc, s.fallbackArgv);
        StartPaintThreads();
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void SetEndRoutine(std::function<void()> atEnd) { state().atEnd = std::move(atEnd); }

void RunEndRoutines() {
    auto& s = state();
    if (s.ending) return;  // an error raised while ending goes straight to the exit
    s.ending = true;
    FREERESOURCES();
    if (s.atEnd) s.atEnd();
    delete s.programApp;
    s.programApp = nullptr;
    s.ending = false;
}

void EndProgram(int exitCode) {
    RunEndRoutines();
    std::fflush(nullptr);
    std::exit(exitCode);
}

bool HasEndRoutine() { return static_cast<bool>(state().atEnd); }

void ResetApplicationState() {
    auto& s = state();
    s.atEnd = nullptr;
    s.kitDialogs = 0;
    s.ending = false;
}

int KitDialogDepth() { return state().kitDialogs; }
KitDialogScope::KitDialogScope() { ++state().kitDialogs; }
KitDialogScope::~KitDialogScope() { --state().kitDialogs; }

}  // namespace kit::rt
