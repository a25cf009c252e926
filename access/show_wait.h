// The inside of the wait between two tries, apart from the dialog that hosts it, so
// that it can run against any clock.
#pragma once

#include <functional>

namespace kit {
class TMeterEx;
class TSay;
}  // namespace kit

namespace netaccess {

// Fills the wait dialog (meter total, text "rest of trials : " + nLeft, bar at nLeft),
// lets it paint once, then holds the thread until `nSeconds` have passed on `clock`
// (time of day in seconds; the wait counts on across midnight).
void SHOW_WAIT(int nTriesTotal, int nLeft, double nSeconds, kit::TMeterEx& oWaitMeter,
               kit::TSay& oText, const std::function<double()>& clock);

}  // namespace netaccess
