// What the kit's error handler is told about a failure, and what it answers.
//
// The kit's own type: whoever raises errors (the program's engine, through the wiring
// in app/) fills it in; the kit never sees where it came from.
#pragma once

#include <string>
#include <vector>

namespace kit {

struct ErrorReport {
    std::string description;        // e.g. "Alias does not exist"
    std::string operation;          // e.g. "DBSELECTAREA"
    std::vector<std::string> args;  // e.g. {"CUST"} or a file name
    std::string detail;             // what exactly went wrong
    std::string note;               // facts for error.log only
    int osCode = 0;                 // errno, 0 when none
    bool canRetry = false;          // offer "&Retry": repeating the step may succeed
    bool canDefault = false;        // offer "&Default": the step has a default result
};

// The button the user chose in the error dialog; Esc and the close box are Quit.
enum class ErrorChoice { Retry, Quit, Default };

// What the failed step is to do when the handler returns.
enum class ErrorOutcome { RepeatStep, UseDefault };

}  // namespace kit
