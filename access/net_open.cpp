// NET_USE and NET_CLOSE: opening and closing the shared table with series of tries.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "access/close_tries.h"
#include "access/net_access.h"
#include "engine/engine.h"
#include "os/ascii.h"
#include "os/call_trace.h"
#include "os/path_mapping.h"

namespace netaccess {
namespace {

// The open is never tried for a missing file: the program warns and ends, releasing
// the resource library and closing the tables first, as its own end would.
[[noreturn]] void quitOnMissingFile(AccessUi& ui, const std::string& cFile) {
    ui.Warn("File -> " + cFile + " is missing !", "Attention !");
    ui.ReleaseResources();
    engine::DBCLOSEALL();
    ui.Quit();
    std::abort();  // Quit does not return; the compiler cannot see that through the interface
}

// An open counts as done only when the table really is open under the alias: an
// open that the error dialog's "&Default" let fail leaves the flag clear but opens
// nothing, and must not be reported as success.
bool openedUnder(const std::string& cAlias) {
    return !engine::NETERR() && os::EqualsIgnoringAsciiCase(engine::DBF(), cAlias);
}

}  // namespace

bool NET_USE(AccessUi& ui, const std::string& cFile, const std::string& cAlias, int nTries,
             bool lShared, double nTime) {
    os::CallFrame frame("NET_USE");
    const int nTrCount = std::max(nTries, 1);  // tries of a series
    bool yesNo = false;
    int left = nTrCount;

    if (!os::FileExists(cFile)) quitOnMissingFile(ui, cFile);

    for (;;) {
        engine::DBUSEAREA(true, "", cFile, cAlias, lShared, false);
        if (openedUnder(cAlias)) return true;

        const std::string status = lShared ? "SHARED" : "EXCLUSIVE";
        if (left == nTrCount) {  // the first try of a series failed
            const std::string xName = ui.UserName();
            yesNo = ui.AskYesNo(
                "Open " + status + "  of " + os::UpperAscii(cFile) + " not possible !" + " try again ?",
                "Network-error -> " + xName + " !");
            if (yesNo) left = nTrCount;
        }
        if (!yesNo) return false;

        --left;
        if (left > 0) {
            if (nTime > 0) NET_WAIT(ui, nTrCount, left, nTime);
        } else {
            left = nTrCount;  // a new series begins
        }
    }
}

bool NET_CLOSE(AccessUi& ui, int nTries, double nSeconds) {
    os::CallFrame frame("NET_CLOSE");
    // A close is done when the work area holds no table afterwards. The network-error
    // flag says nothing about a close: it is whatever the last open left behind.
    return CloseWithTries(ui, nTries, nSeconds, os::UpperAscii(engine::DBF()), [] {
        engine::DBCLOSEAREA();
        return engine::DBF().empty();
    });
}

}  // namespace netaccess
