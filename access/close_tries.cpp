#include "access/close_tries.h"

#include "access/net_access.h"

namespace netaccess {

bool CloseWithTries(AccessUi& ui, int nTries, double nSeconds, const std::string& cDbName,
                    const std::function<bool()>& closeOnce) {
    // Every Yes starts a full series again, so the wait shows the whole series left.
    const int triesOfSeries = nTries > 1 ? nTries : 1;
    for (;;) {
        if (closeOnce()) return true;
        if (!ui.AskYesNo("Close of file : " + cDbName + " not possible !" + " Try again ?",
                         "Network-Error !"))
            return false;
        if (nSeconds > 0) NET_WAIT(ui, triesOfSeries, triesOfSeries, nSeconds);
    }
}

}  // namespace netaccess
