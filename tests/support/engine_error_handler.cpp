#include "tests/support/engine_error_handler.h"

#include <algorithm>
#include <utility>

namespace engine_test {

ScopedErrorHandler::ScopedErrorHandler(std::vector<engine::ErrorAnswer> answers,
                                       std::function<void()> beforeAnswer)
    : answers_(std::move(answers)), beforeAnswer_(std::move(beforeAnswer)) {
    previous_ = engine::SetErrorHandler([this](const engine::Error& e) {
        errors.push_back(e);
        if (beforeAnswer_) beforeAnswer_();
        return answers_.at(std::min(errors.size(), answers_.size()) - 1);
    });
}

ScopedErrorHandler::~ScopedErrorHandler() { engine::SetErrorHandler(std::move(previous_)); }

}  // namespace engine_test
