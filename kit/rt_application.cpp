#include "kit/rt_application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/engine.h"
#include "kit/resources.h"

namespace kit::rt {
namespace {
struct AppState {
    std::unique_ptr<QApplication> ownApp;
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
    state().ownApp = std::make_unique<QApplication>(argc, argv);
}

bool EnsureApplication() {
    if (!QCoreApplication::instance()) {
        auto& s = state();
        s.ownApp = std::make_unique<QApplication>(s.fallbackArgc, s.fallbackArgv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void RunEndRoutines() {
    auto& s = state();
    if (s.ending) return;  // an error raised while ending goes straight to the exit
    s.ending = true;
    FREERESOURCES();
    engine::DBCLOSEALL();
    s.ownApp.reset();
    s.ending = false;
}

void EndProgram(int exitCode) {
    RunEndRoutines();
    std::fflush(nullptr);
    std::exit(exitCode);
}

}  // namespace kit::rt
