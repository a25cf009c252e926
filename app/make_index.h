// Rebuilding the tag CUST1 on request, under a file lock, while the dialog's meter
// fills and its picture control steps through the frames of the chosen set.
#pragma once

namespace kit {
class TMeterEx;
class TImage;
}  // namespace kit

namespace app {

// One rebuild: file lock (3 tries), build conditions, tag creation, full meter, still
// picture "C_30", unlock. Builds nothing when the lock is refused. `nCount` is the
// record counter; callers pass the meter's bound value nMeterValue, so the counter,
// the meter's value and nMeterValue are one variable throughout.
void MAKE_INDEX(kit::TMeterEx& oMeter, long& nCount, kit::TImage& oImage);

// The engine's callbacks during the build. The progress call advances the counter by
// nStep, shows the next frame, moves the meter and pumps messages (its result: the
// pump's); the while-callback keeps the build going while lRunning is true.
bool BUILD_PROGRESS(kit::TMeterEx& oMeter, long& nCount, kit::TImage& oImage);
bool BUILD_WHILE();

// Shows frame nFrame of the chosen set (for "B_" the band of `nCount` picks "E_", "D_"
// or "B_"), sleeps nDelay milliseconds and advances nFrame, wrapping after nFrames.
void SET_ANI(kit::TImage& oImage, long nCount);

}  // namespace app
