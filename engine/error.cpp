/*
 * Keeps the process-wide error handler and turns each reported Error into a handler call or an
 * EngineError whose message describe builds.
 */
#include "engine/error.h"

#include <utility>

namespace engine {
namespace {
ErrorHandler& handlerSlot() {
    static ErrorHandler handler;
    return handler;
}

std::string describe(const Error& e) {
    // Example: description "Alias does not exist", operation "DBSELECTAREA" and args {"CUST"} give
    // "Alias does not exist (DBSELECTAREA CUST)"; without an operation the args follow the
    // description with no parentheses.
    std::string s = e.description;
    if (!e.operation.empty()) s += " (" + e.operation;
    for (const auto& a : e.args) s += " " + a;
    if (!e.operation.empty()) s += ")";
    if (!e.detail.empty()) s += ": " + e.detail;
    return s;
}
}  // namespace

ErrorHandler SetErrorHandler(ErrorHandler handler) {
    return std::exchange(handlerSlot(), std::move(handler));
}

bool HasErrorHandler() { return static_cast<bool>(handlerSlot()); }

EngineError::EngineError(Error e) : std::runtime_error(describe(e)), error_(std::move(e)) {}

ErrorAnswer RaiseError(const Error& e) {
    auto& handler = handlerSlot();
    if (!handler) throw EngineError(e);
    ErrorAnswer answer = handler(e);
    if ((answer == ErrorAnswer::Retry && !e.canRetry) ||
        (answer == ErrorAnswer::Default && !e.canDefault))
        throw EngineError(e);
    return answer;
}

}  // namespace engine
