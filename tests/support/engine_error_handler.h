// An engine error handler for one scope: records every error it is handed and answers
// from a script, the last answer repeating. The previous handler is put back at the end,
// so no test leaves a handler behind.
#pragma once

#include <functional>
#include <vector>

#include "engine/error.h"

namespace engine_test {

class ScopedErrorHandler {
public:
    // `beforeAnswer` runs before each answer, e.g. to put right what failed before a Retry.
    explicit ScopedErrorHandler(std::vector<engine::ErrorAnswer> answers = {engine::ErrorAnswer::Default},
                                std::function<void()> beforeAnswer = {});
    ~ScopedErrorHandler();
    ScopedErrorHandler(const ScopedErrorHandler&) = delete;
    ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

    std::vector<engine::Error> errors;

private:
    std::vector<engine::ErrorAnswer> answers_;
    std::function<void()> beforeAnswer_;
    engine::ErrorHandler previous_;
};

}  // namespace engine_test
