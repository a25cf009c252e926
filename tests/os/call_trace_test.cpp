// The calls the error handler lists: the routines running now, innermost first.
#include <gtest/gtest.h>

#include "os/call_trace.h"

namespace {

TEST(CallTrace, ListsTheRunningRoutinesInnermostFirst) {
    EXPECT_TRUE(os::CurrentCalls().empty());
    {
        os::CallFrame outer("MAIN");
        {
            os::CallFrame inner("NET_USE");
            EXPECT_EQ(os::CurrentCalls(), (std::vector<std::string>{"NET_USE", "MAIN"}));
        }
        EXPECT_EQ(os::CurrentCalls(), (std::vector<std::string>{"MAIN"}));
    }
    EXPECT_TRUE(os::CurrentCalls().empty());
}

}  // namespace
