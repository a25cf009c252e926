// Process start and end: the application object and the end routines around the
// program's main routine.
#include "kit/runtime.h"

#include <exception>

#include "kit/error_handler.h"
#include "kit/rt_application.h"

namespace kit {

int RunProgram(int argc, char** argv, const std::function<void()>& main, ProgramHooks hooks) {
    // QApplication keeps a reference to argc for its whole life, which ends in the end
    // routines below (or with the process, when they exit).
    int programArgc = argc;
    rt::CreateApplication(programArgc, argv);
    rt::SetEndRoutine(std::move(hooks.atEnd));
    try {
        main();
    } catch (const std::exception& e) {
        // Nothing is left to repeat or to default: report it and end like "&Quit".
        ErrorReport report;
        report.description = e.what();
        HandleError(report);
    }
    rt::RunEndRoutines();
    rt::SetEndRoutine({});
    return 0;
}

void __QUIT() { rt::EndProgram(0); }

}  // namespace kit
