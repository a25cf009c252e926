// The calls that led to an error, as the error handler reports them.
//
// The program's own routines hold a CallFrame for their length; the error handler
// lists the frames from the innermost outward.
#pragma once

#include <string>
#include <vector>

namespace os {

class CallFrame {
public:
    explicit CallFrame(const char* routine);
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
};

// Innermost first.
std::vector<std::string> CurrentCalls();

}  // namespace os
