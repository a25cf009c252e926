// The main routine of every test executable.
//
// Each executable can run all its tests in one process (CI does, besides CTest's one
// process per test), so no test may lean on what another left behind. After each test
// a listener puts the engine and the kit back to the state of a fresh process, so the
// next test starts clean. Tables left open, the current work area and the network-error
// flag are what a test of them ends with, and are simply reset. What a test installs
// for its own length (an error handler, a file layer, library loads, a kit dialog's
// count, a call frame, an end routine) must be gone by its end: anything of that kind
// is printed as "<test> left behind: <what>" and fails the run.
//
// Every test sees the resource library's exports named as the program names them
// (app::RunProgram does it there), so the kit finds the pictures of VORBTN.dll and of
// the test libraries that mimic it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/file_layer.h"
#include "engine/process_state.h"
#include "kit/process_state.h"
#include "kit/resources.h"
#include "resources/vorbtn_abi.h"

namespace {

class ProgramSettings : public ::testing::Environment {
public:
    void SetUp() override {
        kit::SetResourceExports({VORBTN_FIND_RESOURCE_SYMBOL, VORBTN_BITMAP, VORBTN_ICON});
    }
};

class LeftoverGuard : public ::testing::EmptyTestEventListener {
public:
    bool foundAny() const { return found_; }

private:
    void OnTestEnd(const ::testing::TestInfo& test) override {
        std::vector<std::string> left = kit::Leftovers();
        if (engine::HasErrorHandler()) left.push_back("an engine error handler installed");
        if (engine::FileLayerReplaced()) left.push_back("a test file layer installed");
        for (const auto& what : left)
            std::printf("%s.%s left behind: %s\n", test.test_suite_name(), test.name(), what.c_str());
        if (!left.empty()) found_ = true;
        engine::ResetProcessState();
        kit::ResetProcessState();
    }

    bool found_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ProgramSettings);
    auto* guard = new LeftoverGuard;  // owned by GoogleTest's listener list
    ::testing::UnitTest::GetInstance()->listeners().Append(guard);
    const int result = RUN_ALL_TESTS();
    return result != 0 || guard->foundAny() ? 1 : 0;
}
