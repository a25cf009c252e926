#include "kit/error_handler.h"

#include <time.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit/error_dialog.h"
#include "kit/rt_application.h"
#include "os/call_trace.h"
#include "os/path_mapping.h"

namespace kit {
namespace {
void writeErrorLog(const std::string& report) {
    // Replaces an older report whatever the case of its name; a failure is ignored.
    std::ofstream out(os::OnDisk("error.log"), std::ios::binary | std::ios::trunc);
    if (out) out << report;
}

std::string localDateTime(std::chrono::system_clock::time_point when) {
    const time_t seconds = std::chrono::system_clock::to_time_t(when);
    tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
}  // namespace

std::string FormatErrorReport(const ErrorReport& error, const std::vector<std::string>& calls,
                              std::chrono::system_clock::time_point when) {
    std::ostringstream r;
    r << "Error report\n";
    r << "Date and time: " << localDateTime(when) << "\n";
    r << "Description: " << error.description << "\n";
    if (!error.operation.empty()) r << "Operation: " << error.operation << "\n";
    if (!error.args.empty()) {
        r << "Arguments:";
        for (const auto& arg : error.args) r << " " << arg;
        r << "\n";
    }
    if (!error.detail.empty()) r << "Detail: " << error.detail << "\n";
    if (!error.note.empty()) r << "Note: " << error.note << "\n";
    if (error.osCode != 0) r << "System error code: " << error.osCode << "\n";
    r << "Called from:\n";
    for (const auto& call : calls) r << "  " << call << "\n";
    return r.str();
}

std::string FormatErrorMessage(const ErrorReport& error, const std::vector<std::string>& calls) {
    // What is wrong right below the description, as error.log has it; the operation
    // and its arguments tell the user which table or file is meant.
    std::string text = error.description;
    if (!error.detail.empty()) text += "\n" + error.detail;
    if (!error.operation.empty()) {
        text += "\n" + error.operation;
        for (const auto& arg : error.args) text += " " + arg;
    }
    if (!calls.empty()) {
        text += "\n\nCalled from:";
        for (const auto& call : calls) text += "\n  " + call;
    }
    return text;
}

std::optional<ErrorOutcome> OutcomeOf(ErrorChoice choice, bool inKitDialog) {
    switch (choice) {
    case ErrorChoice::Default:
        return ErrorOutcome::UseDefault;
    case ErrorChoice::Retry:
        if (inKitDialog) return ErrorOutcome::RepeatStep;
        return std::nullopt;  // nothing could repeat the step: ends like "&Quit"
    case ErrorChoice::Quit:
        break;
    }
    return std::nullopt;
}

bool InKitDialog() { return rt::KitDialogDepth() > 0; }

ErrorOutcome HandleError(const ErrorReport& report) {
    const std::vector<std::string> calls = os::CurrentCalls();
    writeErrorLog(FormatErrorReport(report, calls, std::chrono::system_clock::now()));
    if (!rt::EnsureApplication()) {
        // No way to ask: the report is written, end as "&Quit" does.
        std::fprintf(stderr, "%s\n", FormatErrorMessage(report, calls).c_str());
        rt::EndProgram(1);
    }
    const ErrorChoice choice =
        ShowErrorDialog("Error", FormatErrorMessage(report, calls), report.canRetry, report.canDefault);
    if (const auto outcome = OutcomeOf(choice, InKitDialog())) return *outcome;
    rt::EndProgram(1);
}

}  // namespace kit
