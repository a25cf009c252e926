#include "app/program.h"

#include "engine/engine.h"
#include "engine/error.h"
#include "kit/error_handler.h"
#include "kit/runtime.h"
#include "resources/vorbtn_abi.h"

namespace app {
namespace {

engine::ErrorAnswer AskTheUser(const engine::Error& error) {
    switch (kit::HandleError(ToReport(error))) {
    case kit::ErrorOutcome::RepeatStep:
        return engine::ErrorAnswer::Retry;
    case kit::ErrorOutcome::UseDefault:
        return engine::ErrorAnswer::Default;
    }
    return engine::ErrorAnswer::Default;  // not reached: every outcome is named above
}

// Keeps the handler installed for the length of the run, also when it is left by an
// exception.
class HandlerScope {
public:
    HandlerScope() : previous_(engine::SetErrorHandler(&AskTheUser)) {}
    ~HandlerScope() { engine::SetErrorHandler(std::move(previous_)); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    engine::ErrorHandler previous_;
};

}  // namespace

kit::ErrorReport ToReport(const engine::Error& error) {
    kit::ErrorReport report;
    report.description = error.description;
    report.operation = error.operation;
    report.args = error.args;
    report.detail = error.detail;
    report.note = error.note;
    report.osCode = error.osCode;
    report.canRetry = error.canRetry;
    report.canDefault = error.canDefault;
    return report;
}

kit::ResourceExports VorbtnExports() {
    return kit::ResourceExports{VORBTN_FIND_RESOURCE_SYMBOL, VORBTN_BITMAP, VORBTN_ICON};
}

int RunProgram(int argc, char** argv, const std::function<void()>& main) {
    kit::SetResourceExports(VorbtnExports());
    HandlerScope handler;
    kit::ProgramHooks hooks;
    hooks.atEnd = [] { engine::DBCLOSEALL(); };
    return kit::RunProgram(
        argc, argv,
        [&main] {
            try {
                main();
            } catch (const engine::EngineError& e) {
                // A step the handler could not satisfy: nothing is left to repeat or to
                // default, so the report offers neither and the program ends like "&Quit".
                kit::ErrorReport report = ToReport(e.error());
                report.canRetry = false;
                report.canDefault = false;
                kit::HandleError(report);
            }
        },
        std::move(hooks));
}

}  // namespace app
