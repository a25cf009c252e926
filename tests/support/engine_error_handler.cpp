/*
 * Installs a lambda as the engine's error handler for this object's lifetime and sends each error
 * to answer(). answer() records the error, runs the optional hook, then takes the scripted answer
 * by position, with the last entry repeating. It counts Retry answers given in a row to an
 * identical error, and past kMostRetries it fails the test and answers Default. The destructor
 * puts the saved handler back.
 */
#include "tests/support/engine_error_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace engine_test {
namespace {
bool sameError(const engine::Error& a, const engine::Error& b) {
    return a.description == b.description && a.operation == b.operation && a.args == b.args &&
           a.detail == b.detail && a.osCode == b.osCode;
}
}  // namespace

ScopedErrorHandler::ScopedErrorHandler(std::vector<engine::ErrorAnswer> answers,
                                       std::function<void()> beforeAnswer)
    : answers_(std::move(answers)), beforeAnswer_(std::move(beforeAnswer)) {
    previous_ = engine::SetErrorHandler([this](const engine::Error& e) { return answer(e); });
}

ScopedErrorHandler::~ScopedErrorHandler() { engine::SetErrorHandler(std::move(previous_)); }

engine::ErrorAnswer ScopedErrorHandler::answer(const engine::Error& e) {
    // Worked out before the push, so the new error is compared with the one recorded before it.
    const bool again = !errors.empty() && sameError(errors.back(), e);
    errors.push_back(e);
    if (beforeAnswer_) beforeAnswer_();
    // With answers {Retry, Default}, the first error gets Retry and the second and every later one
    // gets Default, because the index stops at the last entry.
    const engine::ErrorAnswer scripted = answers_.at(std::min(errors.size(), answers_.size()) - 1);
    if (scripted != engine::ErrorAnswer::Retry) {
        retriesInARow_ = 0;
        return scripted;
    }
    retriesInARow_ = again ? retriesInARow_ + 1 : 1;
    if (retriesInARow_ <= kMostRetries) return scripted;
    ADD_FAILURE() << "\"" << e.description << "\" in " << e.operation << " (" << e.detail << ") retried "
                  << kMostRetries << " times, failing the same way: answered Default instead";
    retriesInARow_ = 0;
    return engine::ErrorAnswer::Default;
}

}  // namespace engine_test
