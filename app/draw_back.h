// DRAW_BACK: gives the main dialog one of four backgrounds and sets the "&Build Index"
// caption colour to go with the background type last chosen (nBackType).
#pragma once

#include <string>

#include "app/module_state.h"
#include "kit/colour.h"

namespace kit {
class TBtnBmp;
class TDialog;
}  // namespace kit

namespace app {

// nType 1: solid nClr1; 2: gradient nClr1 -> nClr2 at nMove of the height -> nClr1;
// 3: the image folder's bitmap cBrushFile repeated from the top-left corner;
// 4: the image folder's picture cImageFile stretched once to the client size.
// A named file that is missing gives a warning titled "ATTENTION" and no new brush.
// The dialog takes the brush and releases the one it held; the painter keeps none.
// Files are looked up in m.cImgPath; `oBtnBuild`'s caption colour follows m.nBackType.
void DRAW_BACK(const ModuleState& m, kit::TDialog& oDlg, kit::TBtnBmp& oBtnBuild, int nType,
               kit::Colour nClr1 = 0, kit::Colour nClr2 = 0, double nMove = 0,
               const std::string& cBrushFile = "", const std::string& cImageFile = "");

}  // namespace app
