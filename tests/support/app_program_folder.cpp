/*
 * Builds a self-contained program folder in a temporary place and runs the copied test binary
 * there as a child process. The constructor lays out the folders and copies the images and the
 * running executable. `Run` starts that copy on one disabled test, with the answers and an
 * offscreen Qt platform in its environment and `cwd()` as its working folder. `Boxes` and `Has`
 * then search the child's output.
 */
#include "tests/support/app_program_folder.h"

#include <filesystem>
#include <sstream>

#include "tests/support/app_harness.h"

namespace app_test {

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder(const std::string& relative) : relative_(relative) {
    // The folders must exist before the tree and the executable are copied into them.
    fs::create_directories(prog());
    fs::create_directories(cwd());
    CopyTree(std::string(VORPEX_DIST_DIR) + "/IMAGES", prog() + "IMAGES");
    // `/proc/self/exe` is the running test binary, so the copy contains the same child test.
    fs::copy_file("/proc/self/exe", exe());
}

testsupport::ChildResult ProgramFolder::Run(const std::string& answers,
                                            const std::vector<std::string>& wrapper) const {
    std::vector<std::string> argv = wrapper;
    // The disabled test is picked by name and runs only because of
    // `--gtest_also_run_disabled_tests`.
    argv.insert(argv.end(), {exe(), "--gtest_filter=MainChild.DISABLED_RunProgram",
                             "--gtest_also_run_disabled_tests"});
    return testsupport::RunChild(argv, {"APP_TEST_ANSWERS=" + answers, "QT_QPA_PLATFORM=offscreen"},
                                 cwd(), 60000);
}

std::vector<std::string> Boxes(const std::string& output) {
    std::vector<std::string> boxes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("[box] ", 0) == 0) boxes.push_back(line);
    return boxes;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace app_test
