// A program folder for child-process runs of the program's start: the built images and
// library, a copy of the running test binary as its executable, and a working folder
// "cwd" beside it. The copy runs its test MainChild.DISABLED_RunProgram, which runs MAIN
// under the kit's run time, answers every box from a list and echoes each box it saw as
// a "[box] " line.
#pragma once

#include <string>
#include <vector>

#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

namespace app_test {

class ProgramFolder {
public:
    // The program folder at `relative` below a fresh temporary folder.
    explicit ProgramFolder(const std::string& relative = "Prog Folder");

    const std::string& top() const { return dir_.path(); }  // the temporary folder
    std::string prog() const { return top() + "/" + relative_ + "/"; }
    std::string cwd() const { return top() + "/cwd"; }
    std::string exe() const { return prog() + "app_tests"; }

    // Runs MAIN in the copy; `answers` (comma-separated) go to its box answerer in
    // order. `wrapper` runs first (e.g. a command that changes the user) and gets the
    // child's command line after its own words.
    testsupport::ChildResult Run(const std::string& answers,
                                 const std::vector<std::string>& wrapper = {}) const;

private:
    engine_test::TempDir dir_;
    std::string relative_;
};

// The "[box] " lines of a child's output, in order.
std::vector<std::string> Boxes(const std::string& output);

bool Has(const std::string& text, const std::string& part);

}  // namespace app_test
