// NET_USE and NET_CLOSE: opening and closing the shared table with series of tries.
#include <algorithm>
#include <cctype>
#include <string>

#include "access/net_access.h"
#include "access/text_util.h"
#include "engine/engine.h"
#include "os/call_trace.h"
#include "kit/msgbox.h"
#include "kit/resources.h"
#include "kit/runtime.h"

namespace netaccess {
namespace {

const OpenWaitTime*& innermostWaitTime() {
    static const OpenWaitTime* current = nullptr;
    return current;
}

// Shows the missing-file warning and ends the program; the open is never tried.
[[noreturn]] void quitOnMissingFile(const std::string& cFile) {
    kit::NMSGBOX("File -> " + cFile + " is missing !", "Attention !");
    kit::FREERESOURCES();
    engine::DBCLOSEALL();
    kit::__QUIT();
}

// An open counts as done only when the table really is open under the alias: an
// open that the error dialog's "&Default" let fail leaves the flag clear but opens
// nothing, and must not be reported as success.
bool openedUnder(const std::string& cAlias) {
    return !engine::NETERR() && EqualsIgnoringCase(engine::DBF(), cAlias);
}

}  // namespace

OpenWaitTime::OpenWaitTime(double seconds) : seconds_(seconds), outer_(innermostWaitTime()) {
    innermostWaitTime() = this;
}

OpenWaitTime::~OpenWaitTime() { innermostWaitTime() = outer_; }

double OpenWaitTime::Current() {
    const OpenWaitTime* w = innermostWaitTime();
    return w ? w->seconds_ : 0.0;
}

bool NET_USE(const std::string& cFile, const std::string& cAlias, int nTries, bool lShared) {
    os::CallFrame frame("NET_USE");
    const int nTrCount = std::max(nTries, 1);  // tries of a series
    const double nTime = OpenWaitTime::Current();
    bool yesNo = false;
    int left = nTrCount;

    if (!kit::FILE(cFile)) quitOnMissingFile(cFile);

    for (;;) {
        engine::DBUSEAREA(true, "", cFile, cAlias, lShared, false);
        if (openedUnder(cAlias)) return true;

        const std::string status = lShared ? "SHARED" : "EXCLUSIVE";
        if (left == nTrCount) {  // the first try of a series failed
            const std::string xName = kit::WNETGETUSER();
            yesNo = kit::MSGYESNO("Open " + status + "  of " + UpperCase(cFile) + " not possible !" +
                                      " try again ?",
                                  "Network-error -> " + xName + " !");
            if (yesNo) left = nTrCount;
        }
        if (!yesNo) return false;

        --left;
        if (left > 0) {
            if (nTime > 0) NET_WAIT(nTrCount, left, nTime);
        } else {
            left = nTrCount;  // a new series begins
        }
    }
}

bool NET_CLOSE(int nTries, double nSeconds) {
    os::CallFrame frame("NET_CLOSE");
    const int nTtrCount = std::max(nTries, 1);
    const std::string cDbName = engine::DBF();
    int left = nTtrCount;

    while (left > 0) {
        engine::DBCLOSEAREA();
        // A close is done when the work area holds no table afterwards. The network-error
        // flag says nothing about a close: it is whatever the last open left behind.
        if (engine::DBF().empty()) return true;

        if (!kit::MSGYESNO("Close of file : " + UpperCase(cDbName) + " not possible !" + " Try again ?",
                           "Network-Error !"))
            return false;
        left = nTtrCount;
        if (nSeconds > 0) NET_WAIT(nTtrCount, nTtrCount, nSeconds);
    }
    return false;
}

}  // namespace netaccess
