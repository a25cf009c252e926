// The program's answer to shared access's questions: the kit's boxes, and the
// "Please, wait" dialog for the wait between two tries.
#pragma once

#include <functional>
#include <string>

#include "access/access_ui.h"

namespace kit {
class TMeterEx;
class TSay;
}  // namespace kit

namespace app {

class KitAccessUi : public netaccess::AccessUi {
public:
    // `clock` is the time of day in seconds that the wait counts on.
    explicit KitAccessUi(std::function<double()> clock = {});

    bool AskYesNo(const std::string& text, const std::string& title) override;  // MSGYESNO
    void Warn(const std::string& text, const std::string& title) override;      // NMSGBOX
    // "Please, wait" titled MSGMETER with "rest trials : <nLeft>. trial..." filled by SHOW_WAIT.
    void Wait(int nTriesTotal, int nLeft, double nSeconds) override;
    std::string UserName() override;      // WNETGETUSER
    void ReleaseResources() override;     // FREERESOURCES
    [[noreturn]] void Quit() override;    // __QUIT

private:
    std::function<double()> clock_;
};

// The inside of the wait: fills the wait dialog (meter total, text "rest of trials : "
// + nLeft, bar at nLeft), lets it paint once, then holds the thread, processing no
// events, until `nSeconds` have passed on `clock` (time of day in seconds; the wait
// counts on across midnight).
void SHOW_WAIT(int nTriesTotal, int nLeft, double nSeconds, kit::TMeterEx& oWaitMeter,
               kit::TSay& oText, const std::function<double()>& clock);

}  // namespace app
