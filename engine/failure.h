// The engine's internal failure: an Error description travelling as an exception from
// deep inside a codec or the file layer up to the public function, which hands it to
// RaiseError (engine/error.h) and then retries the step or gives its default result.
#pragma once

#include <string>
#include <utility>

#include "engine/error.h"

namespace engine {

class Failure {
public:
    explicit Failure(Error e) : error_(std::move(e)) {}
    const Error& error() const { return error_; }
    Error& error() { return error_; }

private:
    Error error_;
};

// The failures the engine reports, each with whether a retry can help (see failure.cpp);
// `file` names the file concerned.
[[noreturn]] void FailNotATable(const std::string& file, const std::string& what);
[[noreturn]] void FailDamagedIndex(const std::string& file, const std::string& what);
[[noreturn]] void FailIo(const std::string& file, const std::string& what, int osCode);
[[noreturn]] void FailFileGone(const std::string& file);
// Held by another program, or access denied: it may let go, or the rights change.
[[noreturn]] void FailSharing(const std::string& file, const std::string& what);
[[noreturn]] void FailArgument(const std::string& what, const std::string& arg);  // never retried
[[noreturn]] void FailNoTable();                             // no table in the work area
[[noreturn]] void FailNoAlias(const std::string& alias);     // retry only

}  // namespace engine
