// The program's values shared by start-up, the main dialog's callbacks, the index
// build and the background painter. MAIN owns the one instance and passes it on; it
// holds values only, never a control (controls belong to the dialog and die with it).
#pragma once

#include <string>

namespace app {

struct ModuleState {
    std::string cAppPath;            // program folder, upper case, trailing separator
    std::string cImgPath;            // cAppPath + "IMAGES/"
    bool lRunning = false;           // build flag: a build on request goes on while true
    int nBackType = 3;               // 1 colour, 2 gradient, 3 tiled bitmap, 4 picture
    std::string cAniPrefix = "A_";   // frame set: "A_", "B_" or "C_"
    long nRecTotal = 1;              // records of CUST, counted once at start-up
    long nMeterValue = 1;            // the meter's bound value, also a build's record counter
    long nStep = 5;                  // records per progress call
    long nDelay = 100;               // milliseconds of pause after each frame
    int nFrames = 20;                // frames of the chosen set
    int nFrame = 1;                  // next frame to show
};

}  // namespace app
