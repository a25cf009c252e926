#include "os/call_trace.h"

namespace os {
namespace {
// One thread runs the whole program, so one stack of routine names serves.
std::vector<const char*>& frames() {
    static std::vector<const char*> stack;
    return stack;
}
}  // namespace

CallFrame::CallFrame(const char* routine) { frames().push_back(routine ? routine : "?"); }

CallFrame::~CallFrame() {
    if (!frames().empty()) frames().pop_back();
}

std::vector<std::string> CurrentCalls() {
    const auto& stack = frames();
    return {stack.rbegin(), stack.rend()};
}

}  // namespace os
