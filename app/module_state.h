// The module-wide values shared by start-up, the main dialog's callbacks, the index
// build and the background painter. They exist once for the whole process, from
// before MAIN starts until the process ends; nothing resets them. Only app/ sees them.
#pragma once

#include <string>

namespace kit {
class TMeterEx;
class TBtnBmp;
class TImage;
}  // namespace kit

namespace app {

struct ModuleState {
    std::string cAppPath;            // program folder, upper case, trailing separator (step 1)
    std::string cImgPath;            // cAppPath + "IMAGES/" (step 2)
    bool lRunning = false;           // build flag: a build on request goes on while true
    int nBackType = 3;               // 1 colour, 2 gradient, 3 tiled bitmap, 4 picture
    kit::TMeterEx* oMeter = nullptr;     // the dialog's meter, once built
    kit::TBtnBmp* oBtnBuild = nullptr;   // the "&Build Index" button, once built
    kit::TImage* oImage = nullptr;       // the picture control, once built
    std::string cAniPrefix = "A_";   // frame set: "A_", "B_" or "C_"
    long nRecTotal = 1;              // records of CUST, counted once at start-up
    long nMeterValue = 1;            // the meter's bound value, also a build's record counter
    long nStep = 5;                  // records per progress call
    long nDelay = 100;               // milliseconds of pause after each frame
    int nFrames = 20;                // frames of the chosen set
    int nFrame = 1;                  // next frame to show
};

// The one instance.
ModuleState& Module();

}  // namespace app
