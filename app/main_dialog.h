// The main dialog "Merquel Release 3.1": its controls, their callbacks, and its modal
// run with the marble background painted before it is first shown.
#pragma once

#include <memory>
#include <string>

#include "access/access_ui.h"
#include "app/module_state.h"
#include "kit/btnbmp.h"
#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"
#include "kit/image.h"
#include "kit/listbox.h"
#include "kit/meter.h"
#include "kit/radmenu.h"
#include "kit/say.h"

namespace app {

// MAIN's values bound to controls; they must outlive the dialog.
struct DialogValues {
    std::string cDelay = "100";  // the Delay list's selected text
    std::string cStep = "5";     // the Steps list's selected text (none of its items)
    int nAniSet = 1;             // the frame-set radio group's checked position
};

// The dialog and references to its controls. The dialog owns every control: the
// pointers are valid while `oDlg` lives and die with it. The callbacks of the controls
// refer to this object, so it stays where BUILD_MAIN_DIALOG made it.
struct MainDialog {
    MainDialog() = default;
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    std::unique_ptr<kit::TDialog> oDlg;
    kit::TImage* oImage = nullptr;
    kit::TBtnBmp* oBtnBuild = nullptr;
    kit::TSay* oSayDelay = nullptr;
    kit::TListBox* oLbxDelay = nullptr;
    kit::TSay* oSaySteps = nullptr;
    kit::TListBox* oLbxSteps = nullptr;
    kit::TRadMenu* ORAD3 = nullptr;
    kit::TSay* oSayBuild = nullptr;
    kit::TMeterEx* oMeter = nullptr;
    kit::TBtnBmp* oBtnColor = nullptr;
    kit::TBtnBmp* oBtnGrad = nullptr;
    kit::TBtnBmp* oBtnBrush = nullptr;
    kit::TBtnBmp* oBtnImage = nullptr;
    kit::TBtnBmp* oBtnStop = nullptr;
    kit::TBtnBmp* oBtnExit = nullptr;
};

// Builds the dialog and its controls. `m`, `ui` and `bound` must outlive the dialog:
// its controls are bound to them and its callbacks use them.
std::unique_ptr<MainDialog> BUILD_MAIN_DIALOG(ModuleState& m, netaccess::AccessUi& ui,
                                              DialogValues& bound, const kit::TFont& oFont14,
                                              const kit::TFont& oFont18);

// Runs the dialog modally, centred, with the marble background painted before it is
// first shown; returns when closed.
void ACTIVATE_MAIN_DIALOG(ModuleState& m, MainDialog& dialog);

// Builds the dialog, runs it, and destroys it with its controls when it closes.
void RUN_MAIN_DIALOG(ModuleState& m, netaccess::AccessUi& ui, DialogValues& bound,
                     const kit::TFont& oFont14, const kit::TFont& oFont18);

// The callbacks' named work.
void BUILD_INDEX_ACTION(ModuleState& m, netaccess::AccessUi& ui, MainDialog& d);
void DELAY_CHANGED(ModuleState& m, const std::string& cDelay);
void STEP_CHANGED(ModuleState& m, const std::string& cStep);
void FRAME_SET_CHANGED(ModuleState& m, int nAniSet);
// A small button's face: colour nClr at top and bottom edges, white at mid-height;
// pale blue edges while hot.
kit::Gradient SMALL_BUTTON_GRADIENT(bool lHot, kit::Colour nClr);

}  // namespace app
