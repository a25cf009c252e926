// The kit's error handler: every error the program reports (and every failure that
// escapes its main routine) ends here.
//
// It writes "error.log" in the current folder (plain text, replacing an older one; a
// failed write is ignored and leaves the older one as it was), then asks the user in
// the modal error dialog:
//   "&Quit", Esc, close box -> end routines, exit code 1;
//   "&Retry" (offered when the report allows it) -> the step is repeated, but only
//            while a kit dialog runs its modal loop; otherwise like "&Quit";
//   "&Default" (offered when allowed) -> the step gives its default result.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kit/error_report.h"

namespace kit {

// Log, dialog, answer; does not return when the program ends ("&Quit", Esc, the close
// box, or a "&Retry" that nothing could repeat).
ErrorOutcome HandleError(const ErrorReport& report);

// What a choice in the error dialog leads to; nullopt: the program ends with exit
// code 1. A repeat needs someone to repeat the step: a kit dialog's modal loop, whose
// event that ran the step can run it again. Outside one, Retry ends like Quit.
std::optional<ErrorOutcome> OutcomeOf(ErrorChoice choice, bool inKitDialog);

// True while a kit dialog (TDialog::Activate, MSGMETER's wait dialog included) runs
// its modal loop.
bool InKitDialog();

// The text of "error.log": local date and time, description, operation and its
// arguments, detail, note, system error code, and the calls that led to the error
// (innermost first).
std::string FormatErrorReport(const ErrorReport& report, const std::vector<std::string>& calls,
                              std::chrono::system_clock::time_point when);

// The error dialog's text: the description, what is wrong (the detail), the operation
// with its arguments, and the calls.
std::string FormatErrorMessage(const ErrorReport& report, const std::vector<std::string>& calls);

}  // namespace kit
