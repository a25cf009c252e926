// Process start and end: the application object, the error handler, the end routines.
#include "kit/runtime.h"

#include <exception>

#include "engine/error.h"
#include "kit/error_handler.h"
#include "kit/rt_application.h"

namespace kit {
namespace {
// QApplication keeps a reference to argc for its whole life.
int& programArgc() {
    static int argc = 0;
    return argc;
}
}  // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& main) {
    programArgc() = argc;
    rt::CreateApplication(programArgc(), argv);
    InstallErrorHandler();
    try {
        main();
    } catch (const engine::EngineError& e) {
        // A step the handler could not satisfy: report it and end like "&Quit".
        engine::Error err = e.error();
        err.canRetry = false;
        err.canDefault = false;
        HandleError(err);
    } catch (const std::exception& e) {
        engine::Error err;
        err.description = e.what();
        HandleError(err);
    }
    rt::RunEndRoutines();
    return 0;
}

void __QUIT() { rt::EndProgram(0); }

}  // namespace kit
