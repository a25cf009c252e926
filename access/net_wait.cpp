// NET_WAIT and SHOW_WAIT: the wait between two tries, in the "Please, wait" dialog.
#include <string>

#include "access/net_access.h"
#include "access/show_wait.h"
#include "access/wait_clock.h"
#include "os/call_trace.h"
#include "kit/meter.h"
#include "kit/msgmeter.h"
#include "kit/runtime.h"
#include "kit/say.h"

namespace netaccess {

void SHOW_WAIT(int nTriesTotal, int nLeft, double nSeconds, kit::TMeterEx& oWaitMeter,
               kit::TSay& oText, const std::function<double()>& clock) {
    oWaitMeter.SetTotal(nTriesTotal);
    const double nzSek = clock();
    oText.SetText("rest of trials : " + std::to_string(nLeft));
    oWaitMeter.Set(nLeft);
    kit::SYSREFRESH();
    SpinUntilElapsed(nzSek, nSeconds, clock);
}

void NET_WAIT(int nTriesTotal, int nLeft, double nSeconds) {
    os::CallFrame frame("NET_WAIT");
    kit::MSGMETER(
        [&](kit::TMeterEx& meter, kit::TSay& text) {
            SHOW_WAIT(nTriesTotal, nLeft, nSeconds, meter, text, kit::SECONDS);
        },
        "rest trials : " + std::to_string(nLeft) + ". trial...");
}

}  // namespace netaccess
