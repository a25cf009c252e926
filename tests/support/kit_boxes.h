// Test helpers for the kit's modal boxes and for tests that must run in a child process.
//
// BoxAnswerer answers the real modal boxes (MSGYESNO, NMSGBOX, MSGALERT, the error
// dialog, any modal kit dialog) under Qt's offscreen platform. While it is alive it
// polls QApplication::activeModalWidget() from a timer of the current thread, which
// runs inside the box's own modal loop. Each new box is recorded (title, text, button
// texts, icon kind) and answered with the next entry of the queue:
//   - a button's text exactly as shown, mnemonic included: "&Yes", "&No", "OK",
//     "&Retry", "&Quit", "&Default", "&Cancel";
//   - BoxAnswerer::kEscape presses Esc, BoxAnswerer::kClose uses the close box.
// A box that appears with the queue empty (or whose queued button it lacks) fails the
// current test and is closed with Esc, so a test never hangs on a box it did not expect.
// Boxes whose title is in `ignoreTitles` are neither recorded nor answered (a wait
// dialog that closes itself, for instance).
//
//     testsupport::BoxAnswerer answerer({"&No"});
//     EXPECT_FALSE(kit::MSGYESNO("Try again?", "Network Error !"));
//     ASSERT_EQ(answerer.seen().size(), 1u);
//     EXPECT_EQ(answerer.seen()[0].buttons, (std::vector<std::string>{"&Yes", "&No"}));
//
// The application object must exist first, or the constructor creates the kit's own
// (as the kit's boxes would). Construct the answerer before the code that shows boxes.
//
// RunChild / RunTestInChild run a process to its end (e.g. a scenario that must end
// the process through the error handler) and give back its exit code and output.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct SeenBox {
    std::string title;
    std::string text;                  // a message box's text; otherwise its labels, one a line
    std::vector<std::string> buttons;  // visible buttons in layout order, texts as shown
    std::string icon;                  // "question", "warning", "critical", "information", "none"
    std::string answer;                // what was done: a button text, kEscape or kClose
};

class BoxAnswerer {
public:
    static constexpr const char* kEscape = "<Esc>";
    static constexpr const char* kClose = "<Close>";

    explicit BoxAnswerer(std::vector<std::string> answers,
                         std::vector<std::string> ignoreTitles = {}, int pollMs = 10);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // Every box seen so far, in order.
    const std::vector<SeenBox>& seen() const;
    // Answers not used yet.
    size_t pending() const;
    // Adds an answer at the end of the queue.
    void enqueue(const std::string& answer);
    // Also prints each box to standard output as it is seen, before it is answered, as
    //   [box] title=<title>; icon=<icon>; buttons=<b1>|<b2>; answer=<answer>; text=<text>
    // (line breaks of the text as "\n"): how a child process that the answer ends
    // tells its parent what it saw.
    void setEcho(bool echo);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

struct ChildResult {
    int exitCode = -1;    // the process's exit code; -1 when a signal ended it
    int signal = 0;       // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string output;   // standard output and standard error, interleaved
};

// Runs `argv` (argv[0] is the program's path) with the extra environment entries
// ("NAME=value") in `workDir` (empty: the current folder). Kills it after `timeoutMs`.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     const std::string& workDir = {}, int timeoutMs = 30000);

// Runs the current test binary on one test (a gtest filter such as
// "ErrorHandlerChild.DISABLED_Scenario"; disabled tests are allowed to run).
ChildResult RunTestInChild(const std::string& gtestFilter, const std::vector<std::string>& env = {},
                           const std::string& workDir = {}, int timeoutMs = 30000);

}  // namespace testsupport
