/*
 * Carries shared access's questions, warnings and waits to the kit: each AccessUi call forwards to
 * one kit routine, and Wait opens a message-meter dialog whose body SHOW_WAIT fills and then holds
 * until the seconds pass on the stored clock.
 */
#include "app/access_ui.h"

#include <utility>

#include "access/wait_clock.h"
#include "kit/meter.h"
#include "kit/msgbox.h"
#include "kit/msgmeter.h"
#include "kit/resources.h"
#include "kit/runtime.h"
#include "kit/say.h"

namespace app {

// An empty clock falls back to kit::SECONDS, so a default-built object always has a clock to count
// on.
KitAccessUi::KitAccessUi(std::function<double()> clock)
    : clock_(clock ? std::move(clock) : std::function<double()>(kit::SECONDS)) {}

bool KitAccessUi::AskYesNo(const std::string& text, const std::string& title) {
    return kit::MSGYESNO(text, title);
}

void KitAccessUi::Warn(const std::string& text, const std::string& title) {
    kit::NMSGBOX(text, title);
}

void KitAccessUi::Wait(int nTriesTotal, int nLeft, double nSeconds) {
    kit::MSGMETER(
        [&](kit::TMeterEx& meter, kit::TSay& text) {
            SHOW_WAIT(nTriesTotal, nLeft, nSeconds, meter, text, clock_);
        },
        "rest trials : " + std::to_string(nLeft) + ". trial...");
}

std::string KitAccessUi::UserName() { return kit::WNETGETUSER(); }

void KitAccessUi::ReleaseResources() { kit::FREERESOURCES(); }

void KitAccessUi::Quit() { kit::__QUIT(); }

void SHOW_WAIT(int nTriesTotal, int nLeft, double nSeconds, kit::TMeterEx& oWaitMeter,
               kit::TSay& oText, const std::function<double()>& clock) {
    oWaitMeter.SetTotal(nTriesTotal);
    const double nzSek = clock();
    oText.SetText("rest of trials : " + std::to_string(nLeft));
    oWaitMeter.Set(nLeft);
    // One refresh lets the dialog paint text and bar; the spin after it processes no messages, so
    // nothing repaints until it ends.
    kit::SYSREFRESH();
    netaccess::SpinUntilElapsed(nzSek, nSeconds, clock);
}

}  // namespace app
