#include "app/draw_back.h"

#include <memory>

#include "app/module_state.h"
#include "kit/bitmap.h"
#include "kit/brush.h"
#include "kit/btnbmp.h"
#include "kit/dialog.h"
#include "kit/image.h"
#include "kit/msgbox.h"
#include "kit/runtime.h"
#include "os/call_trace.h"

namespace app {

namespace {

// The second and third lines of both missing-file warnings.
const char* const kNotThere = "\r\ndoes not exist\r\nto create Background !";

// The Build Index caption colour that goes with each background type: red on the
// colour and the marble, black on the pale gradient, yellow on the picture.
void SET_CAPTION_COLOUR(kit::TBtnBmp& oBtnBuild, int nBackType) {
    kit::Colour nClr = 0;
    switch (nBackType) {
        case 1: nClr = 255; break;
        case 2: nClr = 0; break;
        case 3: nClr = 255; break;
        case 4: nClr = 65535; break;
        default: return;  // caption unchanged, no repaint
    }
    oBtnBuild.SetColor(nClr);
    oBtnBuild.Refresh();
}

}  // namespace

void DRAW_BACK(const ModuleState& m, kit::TDialog& oDlg, kit::TBtnBmp& oBtnBuild, int nType,
               kit::Colour nClr1, kit::Colour nClr2, double nMove, const std::string& cBrushFile,
               const std::string& cImageFile) {
    os::CallFrame frame("DRAW_BACK");

    // The client size, read before anything changes, for the picture's one-time scaling.
    const kit::ClientRect aRect = kit::GETCLIENTRECT(oDlg);

    // The brush of this type, or none (another type, or a named file that is missing).
    std::unique_ptr<kit::TBrush> oBrush;
    if (nType == 1) {
        oBrush = kit::TBrush::FromColour(nClr1);
    }
    if (nType == 2) {
        oBrush = kit::TBrush::FromGradient({{nMove, nClr1, nClr2}, {nMove, nClr2, nClr1}});
    }
    if (nType == 3) {
        if (kit::FILE(m.cImgPath + cBrushFile)) {
            oBrush = kit::TBrush::FromFile(m.cImgPath + cBrushFile);
        } else if (!kit::EMPTY(cBrushFile)) {
            kit::MSGALERT("File : " + cBrushFile + kNotThere, "ATTENTION");
        }
    }
    if (nType == 4) {
        if (kit::FILE(m.cImgPath + cImageFile)) {
            std::unique_ptr<kit::TImage> oImg = kit::TImage::Define(m.cImgPath + cImageFile);
            kit::Bitmap hCopy = kit::RESIZEBMP(oImg->hBitmap(), aRect.right, aRect.bottom, true);
            oBrush = kit::TBrush::FromBitmap(hCopy);  // the brush owns the copy
            oImg->End();
        } else if (!kit::EMPTY(cImageFile)) {
            kit::MSGALERT("File  : " + cImageFile + kNotThere, "ATTENTION");
        }
    }

    // The caption follows the type last chosen (nBackType, not nType), whether or not
    // a brush was made: the on-init paint uses type 3 whatever was chosen.
    SET_CAPTION_COLOUR(oBtnBuild, m.nBackType);

    // The dialog takes the brush and releases its old one; without a new brush the old
    // background stays.
    if (oBrush) {
        oDlg.SetBrush(std::move(oBrush));
    }
}

}  // namespace app
