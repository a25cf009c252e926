// The main routine of every test executable.
//
// Every test sees the resource library's exports named as the program names them
// (app::RunProgram does it there), so the kit finds the pictures of VORBTN.dll and of
// the test libraries that mimic it.
#include <gtest/gtest.h>

#include "kit/resources.h"
#include "resources/vorbtn_abi.h"

namespace {

class ProgramSettings : public ::testing::Environment {
public:
    void SetUp() override {
        kit::SetResourceExports({VORBTN_FIND_RESOURCE_SYMBOL, VORBTN_BITMAP, VORBTN_ICON});
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ProgramSettings);
    return RUN_ALL_TESTS();
}
