#include "engine/failure.h"

#include <cstring>

namespace engine {
namespace {
[[noreturn]] void fail(std::string description, const std::string& file, std::string detail,
                       int osCode = 0) {
    Error e;
    e.description = std::move(description);
    e.args = {file};
    e.detail = std::move(detail);
    e.osCode = osCode;
    e.canRetry = true;
    e.canDefault = true;
    throw Failure(std::move(e));
}
}  // namespace

void FailNotATable(const std::string& file, const std::string& what) {
    fail("File is not a table", file, what);
}

void FailDamagedIndex(const std::string& file, const std::string& what) {
    fail("Index file is damaged", file, what);
}

void FailIo(const std::string& file, const std::string& what, int osCode) {
    fail("I/O error", file, what + ": " + std::strerror(osCode), osCode);
}

void FailFileGone(const std::string& file) {
    fail("File does not exist", file, "the file is gone", ENOENT);
}

void FailArgument(const std::string& what, const std::string& arg) {
    fail("Argument error", arg, what);
}

}  // namespace engine
