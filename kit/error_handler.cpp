#include "kit/error_handler.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "kit/error_dialog.h"
#include "kit/rt_application.h"
#include "os/call_trace.h"
#include "os/path_mapping.h"

namespace kit {
namespace {
// Creates a new file beside `target` to write the report in; -1 when none could be made.
int createBeside(const std::string& target, std::string& name) {
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "error.log." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces an older report whatever the case of its name. The report is written whole
// under a temporary name in the same folder and on disk before it takes the name, so a
// failed write (a full disk) leaves the older report as it was, and nothing else
// behind. A failure is ignored.
void writeErrorLog(const std::string& report) {
    const std::string target = os::OnDisk("error.log");
    std::string temporary;
    const int fd = createBeside(target, temporary);
    if (fd < 0) return;
    bool written = writeAll(fd, report) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) ::unlink(temporary.c_str());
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
