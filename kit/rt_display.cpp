#include "kit/rt_display.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "os/program_folder.h"

namespace kit::rt {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value of Qt's option `-name value` (or `--name value`); empty when not given.
std::string qtOption(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0) ++arg;
        if (arg[0] == '-' && std::strcmp(arg + 1, name) == 0) return argv[i + 1];
    }
    return {};
}

// The platform plugin Qt will start, without its options; empty: Qt's default.
std::string platformName(int argc, char** argv) {
    std::string name = qtOption(argc, argv, "platform");
    if (name.empty()) name = environment("QT_QPA_PLATFORM");
    return name.substr(0, name.find_first_of(":;"));
}

// A window-system platform needs a display; "offscreen", "vnc" and the like do not.
bool needsDisplay(const std::string& platform) {
    return platform.empty() || platform == "xcb" || platform.rfind("wayland", 0) == 0;
}

[[noreturn]] void noDisplay(const std::string& why) {
    std::string program = os::ProgramFile();
    if (program.empty()) program = "<program>";
    std::fprintf(stderr,
                 "%s: no display could be opened (%s); to run it on a virtual display, start "
                 "it as: xvfb-run -a '%s'\n",
                 program.c_str(), why.c_str(), program.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Holds back Qt's messages while the application object is created: when the platform
// plugin then fails for want of a display, the user gets the one line of noDisplay()
// instead of Qt's abort; otherwise the messages go on to the handler that was there.
class HeldMessages {
public:
    explicit HeldMessages(std::string display) : display_(std::move(display)) {
        current() = this;
        previous_ = qInstallMessageHandler(&HeldMessages::hold);
    }
    ~HeldMessages() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
        for (const Held& m : held_) {
            QMessageLogContext context(m.file, m.line, m.function, m.category);
            if (previous_)
                previous_(m.type, context, m.text);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(m.type, context, m.text)));
        }
    }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

private:
    struct Held {
        QtMsgType type;
        const char* file;
        int line;
        const char* function;
        const char* category;
        QString text;
    };

    // The message handler is a plain function: it finds the object through this
    // pointer, set only while one object lives.
    static HeldMessages*& current() {
        static HeldMessages* object = nullptr;
        return object;
    }

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        HeldMessages* self = current();
        if (type == QtFatalMsg)
            noDisplay(self->display_.empty() ? std::string("the window system could not be started")
                                             : "cannot connect to display " + self->display_);
        self->held_.push_back(
            {type, context.file, context.line, context.function, context.category, text});
    }

    std::string display_;
    QtMessageHandler previous_ = nullptr;
    std::vector<Held> held_;
};

}  // namespace

QApplication* NewApplication(int& argc, char** argv) {
    const std::string platform = platformName(argc, argv);
    if (!needsDisplay(platform)) return new QApplication(argc, argv);
    std::string display = qtOption(argc, argv, "display");
    if (display.empty()) display = environment("DISPLAY");
    const bool wayland = !environment("WAYLAND_DISPLAY").empty();
    if (display.empty() && (platform == "xcb" || (platform.empty() && !wayland)))
        noDisplay(platform == "xcb" || wayland ? "DISPLAY is not set"
                                               : "neither DISPLAY nor WAYLAND_DISPLAY is set");
    HeldMessages held(display);
    return new QApplication(argc, argv);
}

}  // namespace kit::rt
