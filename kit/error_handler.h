// The kit's error handler: every error the engine raises (and every failure that
// escapes the program's main routine) ends here.
//
// It writes "error.log" in the current folder (plain text, replacing an older one; a
// failed write is ignored), then asks the user in the modal error dialog:
//   "&Quit", Esc, close box -> end routines, exit code 1;
//   "&Retry" (offered when the failed step allows it) -> the engine repeats the step,
//            but only while a kit dialog runs its modal loop; otherwise like "&Quit";
//   "&Default" (offered when allowed) -> the step gives its default result.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/error.h"

namespace kit {

// Puts HandleError into the engine's error seam.
void InstallErrorHandler();

// Log, dialog, answer; does not return for "&Quit" (or a "&Retry" that cannot repeat).
engine::ErrorAnswer HandleError(const engine::Error& error);

// The text of "error.log": local date and time, description, operation and its
// arguments, detail, note, system error code, and the calls that led to the error
// (innermost first).
std::string FormatErrorReport(const engine::Error& error, const std::vector<std::string>& calls,
                              std::chrono::system_clock::time_point when);

// The error dialog's text: the description, what is wrong (the detail), the operation
// with its arguments, and the calls.
std::string FormatErrorMessage(const engine::Error& error, const std::vector<std::string>& calls);

}  // namespace kit
