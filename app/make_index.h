// Rebuilding the tag CUST1 on request, under a file lock, while the dialog's meter
// fills and its picture control steps through the frames of the chosen set.
#pragma once

#include "access/access_ui.h"
#include "app/module_state.h"

namespace kit {
class TMeterEx;
class TImage;
}  // namespace kit

namespace app {

// One rebuild: file lock (3 tries), the tag built in steps of nStep records with a
// progress call after each step, full meter, still picture "C_30", unlock. Builds
// nothing when the lock is refused. The record counter is m.nMeterValue, the value
// the meter is bound to.
void MAKE_INDEX(ModuleState& m, netaccess::AccessUi& ui, kit::TMeterEx& oMeter, kit::TImage& oImage);

// The build's callbacks. The progress call advances the counter by nStep, shows the
// next frame, moves the meter and pumps messages (its result: the pump's; false stops
// the build); the while-callback keeps the build going while lRunning is true.
bool BUILD_PROGRESS(ModuleState& m, kit::TMeterEx& oMeter, kit::TImage& oImage);
bool BUILD_WHILE(const ModuleState& m);

// Shows frame nFrame of the chosen set (for "B_" the band of `nCount` picks "E_", "D_"
// or "B_"), sleeps nDelay milliseconds and advances nFrame, wrapping after nFrames.
void SET_ANI(ModuleState& m, kit::TImage& oImage, long nCount);

}  // namespace app
