// DRAW_BACK: gives the main dialog one of four backgrounds and sets the "&Build Index"
// caption colour to go with the background type last chosen (nBackType).
#pragma once

#include <string>

#include "kit/colour.h"

namespace kit {
class TDialog;
}

namespace app {

// nType 1: solid nClr1; 2: gradient nClr1 -> nClr2 at nMove of the height -> nClr1;
// 3: the image folder's bitmap cBrushFile repeated from the top-left corner;
// 4: the image folder's picture cImageFile stretched once to the client size.
// A named file that is missing gives a warning titled "ATTENTION" and no new brush.
// The dialog takes the brush and releases the one it held; the painter keeps none.
void DRAW_BACK(kit::TDialog& oDlg, int nType, kit::Colour nClr1 = 0, kit::Colour nClr2 = 0,
               double nMove = 0, const std::string& cBrushFile = "",
               const std::string& cImageFile = "");

}  // namespace app
