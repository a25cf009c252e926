// An engine error handler for one scope: records every error it is handed and answers
// from a script, the last answer repeating. The previous handler is put back at the end,
// so no test leaves a handler behind.
//
// A step that fails the same way however often it is retried would loop for ever under
// a repeating Retry (an error wrongly marked as retryable, say). So the same error
// answered with Retry kMostRetries times in a row fails the test, and the next answer
// is Default, which ends the loop: the step gives its default, or the call ends with an
// EngineError when the error allows no default.
#pragma once

#include <functional>
#include <vector>

#include "engine/error.h"

namespace engine_test {

class ScopedErrorHandler {
public:
    static constexpr int kMostRetries = 20;

    // `beforeAnswer` runs before each answer, e.g. to put right what failed before a Retry.
    explicit ScopedErrorHandler(std::vector<engine::ErrorAnswer> answers = {engine::ErrorAnswer::Default},
                                std::function<void()> beforeAnswer = {});
    ~ScopedErrorHandler();
    ScopedErrorHandler(const ScopedErrorHandler&) = delete;
    ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

    std::vector<engine::Error> errors;

private:
    engine::ErrorAnswer answer(const engine::Error& e);

    std::vector<engine::ErrorAnswer> answers_;
    std::function<void()> beforeAnswer_;
    int retriesInARow_ = 0;  // of the last error recorded
    engine::ErrorHandler previous_;
};

}  // namespace engine_test
