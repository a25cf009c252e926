#include "engine/failure.h"

#include <string.h>

#include <string>

namespace engine {
namespace {

enum class Retry { Helps, Never };

// strerror_r in either form: the GNU one returns the text (in `buf` or a constant), the
// XSI one 0 when it filled `buf`.
[[maybe_unused]] const char* errorText(const char* gnu, const char*) { return gnu; }
[[maybe_unused]] const char* errorText(int xsi, const char* buf) { return xsi == 0 ? buf : nullptr; }

// The system's text for `osCode`. I/O fails on the sort's threads as well, and strerror
// may share one buffer between threads.
std::string systemMessage(int osCode) {
    char buf[256] = "";
    const char* text = errorText(strerror_r(osCode, buf, sizeof buf), buf);
    return text ? text : "Unknown error " + std::to_string(osCode);
}

[[noreturn]] void fail(std::string description, const std::string& arg, std::string detail,
                       Retry retry, int osCode = 0) {
    Error e;
    e.description = std::move(description);
    e.args = {arg};
    e.detail = std::move(detail);
    e.osCode = osCode;
    e.canRetry = retry == Retry::Helps;
    e.canDefault = true;
    throw Failure(std::move(e));
}

}  // namespace

// A file fails because of what is on disk or how it is shared: another program may
// change it, release it or put it back, so a retry can help.

void FailNotATable(const std::string& file, const std::string& what) {
    fail("File is not a table", file, what, Retry::Helps);
}

void FailDamagedIndex(const std::string& file, const std::string& what) {
    fail("Index file is damaged", file, what, Retry::Helps);
}

void FailIo(const std::string& file, const std::string& what, int osCode) {
    fail("I/O error", file, what + ": " + systemMessage(osCode), Retry::Helps, osCode);
}

void FailFileGone(const std::string& file) {
    fail("File does not exist", file, "the file is gone", Retry::Helps, ENOENT);
}

void FailSharing(const std::string& file, const std::string& what) {
    fail("File is in use", file, what, Retry::Helps);
}

// A call the engine cannot carry out as asked fails the same way every time.
void FailArgument(const std::string& what, const std::string& arg) {
    fail("Argument error", arg, what, Retry::Never);
}

// No table in the work area: the caller may open one meanwhile (Retry), or take the
// call's default result.
void FailNoTable() {
    Error e;
    e.description = "Workarea not in use";
    e.canRetry = true;
    e.canDefault = true;
    throw Failure(std::move(e));
}

// An alias not open: it may be opened meanwhile (Retry); there is no sensible default
// for the area to select.
void FailNoAlias(const std::string& alias) {
    Error e;
    e.description = "Alias does not exist";
    e.args = {alias};
    e.canRetry = true;
    e.canDefault = false;
    throw Failure(std::move(e));
}

}  // namespace engine
