// The main dialog "Merquel Release 3.1": its controls, their callbacks, and its modal
// run with the marble background painted before it is first shown.
#pragma once

#include <memory>
#include <string>

#include "kit/btnbmp.h"
#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"
#include "kit/listbox.h"
#include "kit/radmenu.h"
#include "kit/say.h"

namespace app {

// MAIN's values bound to controls; they must outlive the dialog.
struct DialogValues {
    std::string cDelay = "100";  // the Delay list's selected text
    std::string cStep = "5";     // the Steps list's selected text (none of its items)
    int nAniSet = 1;             // the frame-set radio group's checked position
};

// The dialog and MAIN's own references to its controls. The meter, the picture
// control and the Build Index button are in the module state.
struct MainDialog {
    std::unique_ptr<kit::TDialog> oDlg;
    kit::TSay* oSayDelay = nullptr;
    kit::TListBox* oLbxDelay = nullptr;
    kit::TSay* oSaySteps = nullptr;
    kit::TListBox* oLbxSteps = nullptr;
    kit::TRadMenu* ORAD3 = nullptr;
    kit::TSay* oSayBuild = nullptr;
    kit::TBtnBmp* oBtnColor = nullptr;
    kit::TBtnBmp* oBtnGrad = nullptr;
    kit::TBtnBmp* oBtnBrush = nullptr;
    kit::TBtnBmp* oBtnImage = nullptr;
    kit::TBtnBmp* oBtnStop = nullptr;
    kit::TBtnBmp* oBtnExit = nullptr;
};

MainDialog BUILD_MAIN_DIALOG(DialogValues& bound, const kit::TFont& oFont14,
                             const kit::TFont& oFont18);

// Runs the dialog modally, centred, with the on-init background; returns when closed.
void ACTIVATE_MAIN_DIALOG(MainDialog& dialog);

// Start-up step 13: build, then run.
void RUN_MAIN_DIALOG(DialogValues& bound, const kit::TFont& oFont14, const kit::TFont& oFont18);

// The callbacks' named work.
void BUILD_INDEX_ACTION();
void DELAY_CHANGED(const std::string& cDelay);
void STEP_CHANGED(const std::string& cStep);
void FRAME_SET_CHANGED(int nAniSet);
// A small button's face: colour nClr at top and bottom edges, white at mid-height;
// pale blue edges while hot.
kit::Gradient SMALL_BUTTON_GRADIENT(bool lHot, kit::Colour nClr);

}  // namespace app
