// NET_WAIT: the wait between two tries, shown by the caller's AccessUi.
#include "access/net_access.h"
#include "os/call_trace.h"

namespace netaccess {

void NET_WAIT(AccessUi& ui, int nTriesTotal, int nLeft, double nSeconds) {
    os::CallFrame frame("NET_WAIT");
    ui.Wait(nTriesTotal, nLeft, nSeconds);
}

}  // namespace netaccess
