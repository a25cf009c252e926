/*
 * Answers modal boxes in tests by polling the active modal widget from a timer. Each box is
 * recorded once and then gets its queued button pressed, an Esc, or a close. It also runs child
 * processes with captured output, a deadline and extra environment entries. The timer's lambda
 * holds the Impl pointer, and the timer lives inside that Impl, so polling ends when the answerer
 * is destroyed. RunTestInChild runs this same test binary through RunChild with a gtest filter.
 */
#include "tests/support/kit_boxes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

#include <gtest/gtest.h>

#include "kit/rt_application.h"

namespace testsupport {

struct BoxAnswerer::Impl {
    std::deque<std::string> answers;
    std::vector<std::string> ignoreTitles;
    std::vector<SeenBox> seen;
    QTimer timer;
    QPointer<QWidget> lastBox;  // the box answered last: answered once only
    bool echo = false;

    void poll();
};

namespace {
std::string iconName(QWidget* box) {
    auto* mb = qobject_cast<QMessageBox*>(box);
    if (!mb) return "none";
    switch (mb->icon()) {
        case QMessageBox::Question: return "question";
        case QMessageBox::Warning: return "warning";
        case QMessageBox::Critical: return "critical";
        case QMessageBox::Information: return "information";
        default: return "none";
    }
}

std::vector<QAbstractButton*> visibleButtons(QWidget* box) {
    std::vector<QAbstractButton*> result;
    if (auto* mb = qobject_cast<QMessageBox*>(box)) {
        // The button box holds them in the order they are laid out.
        if (auto* bb = mb->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* b : bb->findChildren<QAbstractButton*>())
                if (b->isVisible()) result.push_back(b);
            return result;
        }
    }
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisible()) result.push_back(b);
    return result;
}

std::string boxText(QWidget* box) {
    if (auto* mb = qobject_cast<QMessageBox*>(box)) return mb->text().toStdString();
    std::string text;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        if (!text.empty()) text += "\n";
        text += label->text().toStdString();
    }
    return text;
}
}  // namespace

void BoxAnswerer::Impl::poll() {
    QWidget* box = QApplication::activeModalWidget();
    // A box stays the active modal widget until its answer takes effect, so lastBox keeps later
    // ticks from recording and answering it twice; the QPointer becomes null once the box is
    // deleted.
    if (!box || !box->isVisible() || box == lastBox.data()) return;
    SeenBox s;
    s.title = box->windowTitle().toStdString();
    for (const auto& t : ignoreTitles)
        if (t == s.title) return;
    s.text = boxText(box);
    s.icon = iconName(box);
    const auto buttons = visibleButtons(box);
    for (QAbstractButton* b : buttons) s.buttons.push_back(b->text().toStdString());
    lastBox = box;

    QAbstractButton* press = nullptr;
    // Esc is the fallback both when no answer is queued and when the queued button is missing from
    // the box.
    std::string action = kEscape;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected box \"" << s.title << "\": " << s.text;
    } else {
        action = answers.front();
        answers.pop_front();
        if (action != kEscape && action != kClose) {
            for (QAbstractButton* b : buttons)
                if (b->text().toStdString() == action) press = b;
            if (!press) {
                ADD_FAILURE() << "box \"" << s.title << "\" has no button \"" << action << "\"";
                action = kEscape;
            }
        }
    }
    s.answer = action;
    seen.push_back(s);
    if (echo) {
        std::string buttonList, text;
        for (const auto& b : s.buttons) buttonList += (buttonList.empty() ? "" : "|") + b;
        for (char c : s.text) {
            // The text is flattened to one line, with newlines written as a literal \n and
            // carriage returns dropped, so a parent reads one line per box.
            if (c == '\n') text += "\\n";
            else if (c != '\r') text += c;
        }
        std::printf("[box] title=%s; icon=%s; buttons=%s; answer=%s; text=%s\n", s.title.c_str(),
                    s.icon.c_str(), buttonList.c_str(), s.answer.c_str(), text.c_str());
        std::fflush(stdout);
    }

    if (press) {
        press->click();
    } else if (action == kClose) {
        box->close();
    } else {
        // A synthetic Esc key press is sent straight to the box, which a QMessageBox handles as
        // its escape button and a QDialog as reject.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &esc);
    }
}

BoxAnswerer::BoxAnswerer(std::vector<std::string> answers, std::vector<std::string> ignoreTitles,
                         int pollMs) {
    // The application object must exist before the Impl and its QTimer are created.
    kit::rt::EnsureApplication();
    impl_ = std::make_unique<Impl>();
    impl_->answers.assign(answers.begin(), answers.end());
    impl_->ignoreTitles = std::move(ignoreTitles);
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] { impl->poll(); });
    impl_->timer.start(pollMs);
}

BoxAnswerer::~BoxAnswerer() = default;

const std::vector<SeenBox>& BoxAnswerer::seen() const { return impl_->seen; }
size_t BoxAnswerer::pending() const { return impl_->answers.size(); }
void BoxAnswerer::enqueue(const std::string& answer) { impl_->answers.push_back(answer); }
void BoxAnswerer::setEcho(bool echo) { impl_->echo = echo; }

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const std::string& workDir, int timeoutMs) {
    ChildResult result;
    if (argv.empty()) return result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;

    // Everything the child needs is built before fork: only async-signal-safe calls after it.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> names;
    for (const auto& e : env) names.push_back(e.substr(0, e.find('=') + 1));
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& name : names)
            if (std::strncmp(*e, name.c_str(), name.size()) == 0) replaced = true;
        if (!replaced) envp.push_back(*e);
    }
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 gives the copies no close-on-exec flag, so standard output and error stay on the
        // pipe across execve while the original pipe descriptors close.
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        // Exit codes 126 for a failed chdir and 127 for a failed exec let the caller tell these
        // failures apart through exitCode.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The parent closes its write end so that read returns 0 once the child and anything it
    // started have closed theirs.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // A timed-out or interrupted poll loops back to work out the time left again; once that
        // reaches zero the child is killed.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // waitpid also reaps a child killed on timeout, so signal is set to SIGKILL and exitCode stays
    // -1.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

ChildResult RunTestInChild(const std::string& gtestFilter, const std::vector<std::string>& env,
                           const std::string& workDir, int timeoutMs) {
    char self[4096];
    // readlink writes no terminating NUL, so the path is built from the returned length, and the
    // buffer size minus one leaves room for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return RunChild({std::string(self, static_cast<size_t>(n)), "--gtest_filter=" + gtestFilter,
                     "--gtest_also_run_disabled_tests"},
                    env, workDir, timeoutMs);
}

}  // namespace testsupport
