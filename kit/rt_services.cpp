// The small system services the program calls by name (files, time, user, paths).
#include <pwd.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <vector>

#include "kit/library.h"
#include "kit/runtime.h"
#include "os/path_mapping.h"
#include "os/program_folder.h"
#include "os/sleep.h"

namespace kit {

// Any name case-insensitive matching applies is left to os::FileExists; this only passes the path
// through.
bool FILE(const std::string& path) { return os::FileExists(path); }

// all_of over an empty range is true, so "" counts as empty; only space, tab, CR and LF count as
// blank, so a string holding only other whitespace, such as a form feed, is not empty.
bool EMPTY(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

double SECONDS() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const long millis = now.tv_nsec / 1000000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + millis / 1000.0;
}

void SLEEP(long milliseconds) { os::SleepAtLeast(milliseconds); }

long GETINSTANCE() { return kProgramInstance; }

std::string GETMODULEFILENAME(long instance) {
    // Both 0 and the program's own handle name the program file; any other handle is looked up
    // among the loaded libraries.
    if (instance == 0 || instance == kProgramInstance) {
        return os::ProgramFile();
    }
    return LibraryFileName(instance);
}

// The result keeps the trailing slash: "/a/b.txt" gives "/A/". A path without a slash gives an
// empty string.
std::string CFILEPATH(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return os::UpperAscii(path.substr(0, slash + 1));
}

std::string WNETGETUSER() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit, and then a 16384-byte buffer is used.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, a missing entry or an entry without a name all give an empty string.
    if (getpwuid_r(geteuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found ||
        !found->pw_name)
        return {};
    std::string name = found->pw_name;
    if (name.size() > 248) name.resize(248);
    return name;
}

namespace {
// Watches the application object for a request to quit while the pump runs; the
// request still reaches the application, so a running loop ends as it should.
class QuitWatch : public QObject {
public:
    bool seen = false;

protected:
    // Returning false lets the quit event go on to the application, so watching never swallows it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) seen = true;
        return false;
    }
};
}  // namespace

bool SYSREFRESH() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is nothing to pump and no quit to report, so the call
    // counts as not quitting.
    if (!app) return true;
    QuitWatch watch;
    // The filter is on only for this one processEvents call and is removed before the stack object
    // it points to goes away.
    app->installEventFilter(&watch);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&watch);
    return !watch.seen;
}

}  // namespace kit
