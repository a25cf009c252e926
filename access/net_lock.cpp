// NET_RLOCK, NET_FLOCK and NET_ULOCK: record and file locks with counted tries.
#include <algorithm>
#include <functional>
#include <string>

#include "access/net_access.h"
#include "engine/engine.h"
#include "os/ascii.h"
#include "os/call_trace.h"

namespace netaccess {
namespace {

struct LockTexts {
    std::string question;
    std::string warning;
};

// The series of tries both locks share: `tryLock` makes one attempt of the engine,
// `waitBetween` runs between two tries of a series (never after the last one).
bool lockWithTries(AccessUi& ui, int nTries, const std::function<bool()>& tryLock,
                   const std::function<void(int triesOfSeries, int left)>& waitBetween,
                   const LockTexts& texts) {
    const int triesOfSeries = std::max(nTries, 1);
    int left = triesOfSeries;
    bool result = false;
    while (!result) {
        while (left > 0) {
            if (tryLock()) {
                result = true;
                break;
            }
            --left;
            if (left > 0) waitBetween(triesOfSeries, left);
        }
        if (left == 0) {
            if (!ui.AskYesNo(texts.question, "Network Error !")) break;
            left = triesOfSeries;
        }
    }
    if (!result) ui.Warn(texts.warning, "Attention !");
    return result;
}

}  // namespace

bool NET_RLOCK(AccessUi& ui, int nTries, double nSeconds) {
    os::CallFrame frame("NET_RLOCK");
    return lockWithTries(
        ui, nTries, [] { return engine::RLOCK(); },
        [&ui, nSeconds](int triesOfSeries, int left) {
            if (nSeconds > 0) NET_WAIT(ui, triesOfSeries, left, nSeconds);
        },
        {"Not possible, to lock the record ! Try again ?", "Files are not saved !!!"});
}

bool NET_FLOCK(AccessUi& ui, int nTries) {
    os::CallFrame frame("NET_FLOCK");
    const std::string name = os::UpperAscii(engine::DBF());
    return lockWithTries(
        ui, nTries, [] { return engine::FLOCK(); }, [](int, int) {},
        {"File-lock of " + name + " not possible !" + "Try again ?",
         "Not possible to look " + name + "  !!!"});
}

void NET_ULOCK() {
    os::CallFrame frame("NET_ULOCK");
    if (!engine::FIELDNAME(1).empty()) engine::DBUNLOCK();
}

}  // namespace netaccess
