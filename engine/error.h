// The engine's one error seam.
//
// Every failure the engine cannot handle itself (an alias that is not open, no table
// in the work area, a file that is not a table, a damaged index, a file gone since it
// was tested, an I/O error, a call the engine cannot carry out as asked) is described
// by an `Error` and handed to `RaiseError`. The program installs its handler here
// before its main routine runs; the handler logs, asks the user and answers Retry or
// Default (or ends the process). The engine then repeats the failed step or gives the
// step's default result.
//
// `canRetry` says whether running the step again can succeed: true when the cause lies
// outside the call (a file another program may change, release or put back, a table
// that may be opened meanwhile); false for argument errors, which fail the same way
// every time. `canDefault` says whether the step has a default result to give. A
// handler answering what the error does not allow gets an EngineError, so an error can
// never be retried for ever.
//
// Inside the engine a failure travels as an exception (engine/failure.h) from the codec
// or file layer to the one guard of the public call that reports it; errors as return
// values would thread through every codec without changing what the user sees.
//
// Until a handler is installed, `RaiseError` throws `EngineError` carrying the same
// description, so library users and tests see a plain exception.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct Error {
    std::string description;        // e.g. "Alias does not exist"
    std::string operation;          // e.g. "DBSELECTAREA"
    std::vector<std::string> args;  // e.g. {"CUST"} or a file name
    std::string detail;             // what exactly went wrong, e.g. "bad page offset 0x1234"
    std::string note;               // facts for error.log only, e.g. a temporary file's name
    int osCode = 0;                 // errno or the Windows-style code, 0 when none
    bool canRetry = false;
    bool canDefault = false;
};

enum class ErrorAnswer { Retry, Default };

using ErrorHandler = std::function<ErrorAnswer(const Error&)>;

// Installs the handler (an empty function removes it). Returns the previous one.
ErrorHandler SetErrorHandler(ErrorHandler handler);
bool HasErrorHandler();

class EngineError : public std::runtime_error {
public:
    explicit EngineError(Error e);
    const Error& error() const { return error_; }

private:
    Error error_;
};

// Reports the error. Returns the handler's answer; throws EngineError when no
// handler is installed, or when the handler answers something the error does not allow.
ErrorAnswer RaiseError(const Error& e);

}  // namespace engine
