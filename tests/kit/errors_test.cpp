// The error handler as the program meets it: each scenario runs in a child process
// that starts through the run time, reports an error and answers the real error
// dialog; the parent checks the exit code, what the dialog offered and "error.log".
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <stdexcept>

#include "kit/dialog.h"
#include "kit/error_handler.h"
#include "kit/runtime.h"
#include "os/call_trace.h"
#include "tests/support/kit_boxes.h"

namespace {
namespace fs = std::filesystem;
using testsupport::BoxAnswerer;

kit::ErrorReport aliasError(bool canDefault) {
    kit::ErrorReport e;
    e.description = "Alias does not exist";
    e.operation = "DBSELECTAREA";
    e.args = {"CUST"};
    e.detail = "no work area has that alias";
    e.canRetry = true;
    e.canDefault = canDefault;
    return e;
}

// "YYYY-MM-DD hh:mm:ss" somewhere in the text.
bool hasDateAndTime(const std::string& text) {
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    for (size_t at = 0; at + shape.size() <= text.size(); ++at) {
        bool fits = true;
        for (size_t i = 0; i < shape.size() && fits; ++i)
            fits = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[at + i])) != 0
                                   : text[at + i] == shape[i];
        if (fits) return true;
    }
    return false;
}

const char* answerName(kit::ErrorOutcome a) {
    return a == kit::ErrorOutcome::RepeatStep ? "Retry" : "Default";
}

// The child's program: what it does is chosen by the parent through the environment.
void childMain() {
    const std::string scenario = std::getenv("KIT_ERR_SCENARIO");
    const char* answer = std::getenv("KIT_ERR_ANSWER");
    if (const char* bytes = std::getenv("KIT_ERR_FILE_LIMIT")) {
        // Writes to files fail past this size (EFBIG), as they would on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t most = std::strtoull(bytes, nullptr, 10);
        const rlimit limit{most, most};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    }
    // Left alive on purpose: a failure escaping this routine still meets the answerer.
    // Held by a static so that the leak checker, when the program ends through exit(),
    // does not count it as lost and turn the exit code into its own.
    static BoxAnswerer* answerer =
        new BoxAnswerer(answer ? std::vector<std::string>{answer} : std::vector<std::string>{});
    answerer->setEcho(true);
    os::CallFrame mainFrame("MAIN");
    if (scenario == "startup" || scenario == "startup-nodefault") {
        os::CallFrame frame("NET_USE");
        const auto a = kit::HandleError(aliasError(scenario == "startup"));
        std::printf("answer=%s\n", answerName(a));
    } else if (scenario == "noretry") {
        kit::ErrorReport e = aliasError(true);
        e.canRetry = false;
        std::printf("answer=%s\n", answerName(kit::HandleError(e)));
    } else if (scenario == "modal") {
        // A kit dialog's modal run: the error comes from one of its callbacks.
        kit::TDialog dialog(0, 0, 100, 100, "modal");
        dialog.Activate([](kit::TDialog& self) {
            QTimer::singleShot(0, [&self] {
                os::CallFrame frame("MAKE_INDEX");
                const auto a = kit::HandleError(aliasError(true));
                std::printf("answer=%s\n", answerName(a));
                self.End();
            });
        });
    } else if (scenario == "throw") {
        throw std::runtime_error("Variable does not exist: NSTEP");
    } else if (scenario == "quit") {
        kit::__QUIT();
    }
    std::printf("main returned\n");
}

TEST(ErrorHandlerChild, DISABLED_Run) {
    int argc = 1;
    char name[] = "errchild";
    char* argv[] = {name, nullptr};
    const int rc = kit::RunProgram(argc, argv, childMain);
    std::printf("RunProgram=%d\n", rc);
    std::fflush(stdout);
    std::_Exit(rc);
}

struct Scenario {
    std::string name;
    std::string answer;  // empty: no box expected
    int exitCode;
    std::string expectedOutput;  // a line the child prints, or empty
    std::string buttons;         // what the dialog offered
};

class ErrorHandler : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kit_errors_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    testsupport::ChildResult run(const Scenario& s, std::vector<std::string> env = {}) {
        env.push_back("KIT_ERR_SCENARIO=" + s.name);
        if (!s.answer.empty()) env.push_back("KIT_ERR_ANSWER=" + s.answer);
        return testsupport::RunTestInChild("ErrorHandlerChild.DISABLED_Run", env, dir_.string());
    }

    // The names in the child's working folder.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string readLog(const std::string& name = "error.log") {
        std::ifstream in(dir_ / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

TEST_F(ErrorHandler, AnswersEndTheProgramOrGoOnAsTheErrorAllows) {
    const std::vector<Scenario> cases = {
        // No kit dialog running (start-up): only "&Default" lets the program go on.
        {"startup", "&Quit", 1, "", "&Retry|&Quit|&Default"},
        {"startup", "&Retry", 1, "", "&Retry|&Quit|&Default"},
        {"startup", "&Default", 0, "answer=Default", "&Retry|&Quit|&Default"},
        {"startup", BoxAnswerer::kEscape, 1, "", "&Retry|&Quit|&Default"},
        {"startup", BoxAnswerer::kClose, 1, "", "&Retry|&Quit|&Default"},
        {"startup-nodefault", "&Retry", 1, "", "&Retry|&Quit"},
        {"noretry", "&Default", 0, "answer=Default", "&Quit|&Default"},
        // A kit dialog runs its modal loop: "&Retry" repeats the step.
        {"modal", "&Retry", 0, "answer=Retry", "&Retry|&Quit|&Default"},
        {"modal", "&Quit", 1, "", "&Retry|&Quit|&Default"},
        {"modal", "&Default", 0, "answer=Default", "&Retry|&Quit|&Default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.answer);
        const auto r = run(c);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // QMessageBox lays buttons out by role; compare as a set of names.
        const std::string boxLine = "[box] title=Error; icon=critical; buttons=";
        const auto at = r.output.find(boxLine);
        ASSERT_NE(at, std::string::npos) << r.output;
        const auto from = at + boxLine.size();
        const std::string offered = r.output.substr(from, r.output.find(';', from) - from);
        auto split = [](const std::string& s) {
            std::vector<std::string> v;
            std::stringstream in(s);
            for (std::string item; std::getline(in, item, '|');) v.push_back(item);
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(split(offered), split(c.buttons));
        EXPECT_NE(r.output.find("text=Alias does not exist"), std::string::npos) << r.output;
        if (!c.expectedOutput.empty()) {
            EXPECT_NE(r.output.find(c.expectedOutput + "\n"), std::string::npos) << r.output;
        }
        const bool wentOn = c.exitCode == 0;
        EXPECT_EQ(r.output.find("main returned") != std::string::npos, wentOn) << r.output;
        EXPECT_FALSE(readLog().empty());
    }
}

TEST_F(ErrorHandler, ReportNamesTheErrorItsOperationAndTheCalls) {
    const auto r = run({"startup", "&Quit", 1, "", ""});
    ASSERT_EQ(r.exitCode, 1) << r.output;
    const std::string log = readLog();
    EXPECT_TRUE(hasDateAndTime(log)) << log;
    for (const char* part : {"Alias does not exist", "DBSELECTAREA", "CUST",
                             "no work area has that alias", "Called from:\n  NET_USE\n  MAIN\n"})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    // The dialog says what is wrong as the report does, names the operation and its
    // alias, and lists the calls, innermost first.
    EXPECT_NE(r.output.find("text=Alias does not exist\\nno work area has that alias\\n"
                            "DBSELECTAREA CUST\\n\\nCalled from:\\n  NET_USE\\n  MAIN"),
              std::string::npos)
        << r.output;
}

TEST_F(ErrorHandler, ReportReplacesAnOlderOneWhateverItsCase) {
    { std::ofstream(dir_ / "Error.LOG") << std::string(5000, '#') << "OLD REPORT\n"; }
    const auto r = run({"startup", "&Quit", 1, "", ""});
    ASSERT_EQ(r.exitCode, 1) << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "error.log")) << "a second report file was created";
    const std::string log = readLog("Error.LOG");
    EXPECT_EQ(log.find("OLD REPORT"), std::string::npos);
    EXPECT_EQ(log.find('#'), std::string::npos);
    EXPECT_NE(log.find("Alias does not exist"), std::string::npos);
    EXPECT_EQ(names(), std::vector<std::string>{"Error.LOG"}) << "nothing else is left behind";
}

TEST_F(ErrorHandler, FailedReportWriteKeepsTheOlderReportAndLeavesNothingBehind) {
    const std::string older = "Error report\nDescription: the earlier error\n";
    // No byte can be written, or the report is cut short.
    for (const char* limit : {"0", "100"}) {
        SCOPED_TRACE(limit);
        { std::ofstream(dir_ / "Error.LOG") << older; }
        const auto r = run({"startup", "&Quit", 1, "", ""}, {std::string("KIT_ERR_FILE_LIMIT=") + limit});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("[box] title=Error"), std::string::npos) << r.output;
        EXPECT_EQ(readLog("Error.LOG"), older);
        EXPECT_EQ(names(), std::vector<std::string>{"Error.LOG"});
    }
}

TEST_F(ErrorHandler, FailedReportWriteStillAsksAndEnds) {
    fs::create_directories(dir_ / "error.log");  // a folder where the report would go
    const auto r = run({"startup", "&Quit", 1, "", ""});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("[box] title=Error"), std::string::npos) << r.output;
    EXPECT_EQ(names(), std::vector<std::string>{"error.log"});
}

TEST_F(ErrorHandler, FailureEscapingMainIsReportedAndEndsWithOne) {
    const auto r = run({"throw", "&Quit", 1, "", ""});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("buttons=&Quit;"), std::string::npos) << r.output;
    EXPECT_NE(readLog().find("Variable does not exist: NSTEP"), std::string::npos);
}

TEST_F(ErrorHandler, QuitEndsWithZeroAndNoReport) {
    const auto r = run({"quit", "", 0, "", ""});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("main returned"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[box]"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "error.log"));
}

TEST(ErrorHandlerOutcome, RetryRepeatsOnlyInsideAKitDialog) {
    struct Case {
        kit::ErrorChoice choice;
        bool inKitDialog;
        std::optional<kit::ErrorOutcome> outcome;  // nullopt: the program ends
    };
    const Case cases[] = {
        {kit::ErrorChoice::Retry, true, kit::ErrorOutcome::RepeatStep},
        {kit::ErrorChoice::Retry, false, std::nullopt},
        {kit::ErrorChoice::Default, true, kit::ErrorOutcome::UseDefault},
        {kit::ErrorChoice::Default, false, kit::ErrorOutcome::UseDefault},
        {kit::ErrorChoice::Quit, true, std::nullopt},
        {kit::ErrorChoice::Quit, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.choice) << " in kit dialog " << c.inKitDialog);
        EXPECT_EQ(kit::OutcomeOf(c.choice, c.inKitDialog), c.outcome);
    }
}

}  // namespace
