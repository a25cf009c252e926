// TBtnBmp: a bitmap button with a picture and a caption.
//
// Geometry follows the control rule of kit/dialog_units.h (twice the given numbers at
// base units 8 x 16). The action runs when the left button, pressed on the button, is
// released over it, or when Enter or Space is released while the button has the focus.
// A click that comes while the button's own action still runs is dropped
// (`lProcessing`). The button is hot while the pointer is over it or it is pressed, and
// repaints on enter, leave, press and release; a pressed button draws its picture and
// caption one pixel further right and down.
#pragma once

#include <functional>
#include <string>

#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"

namespace kit {

class TBtnBmp : public TControl {
public:
    // nLayout 2 ("LEFT"): the picture at the left, the caption right-aligned in the
    // width that remains, both vertically centred. Any other value: picture and
    // caption centred, the picture above the caption.
    static constexpr int kLayoutLeft = 2;

    struct Settings {
        Placement at{};               // top, left, width, height as given
        std::string pictureFile{};    // read now; a missing or unreadable file: no picture
        std::string caption{};        // "&" underlines the letter after it
        TFont font{};                 // none: the dialog's font
        std::function<void()> bAction{};
        bool lBorder = true;          // rounded outline
        std::string layout = "LEFT";  // "LEFT" is nLayout 2; anything else centres
        bool l2007 = false;           // face filled with bClrGrad(hot)'s Gradient
        bool lRound = false;          // rounded 6 x 6 window region
        bool lTransparent = false;    // face shows the dialog's background
    };

    static TBtnBmp* New(TDialog& dialog, const Settings& settings);

    // `bClrGrad`: asked at every repaint for the face Gradient, with the hot flag.
    void SetClrGrad(std::function<Gradient(bool hot)> bClrGrad);
    void SetLayout(int nLayout);
    void SetTransparent(bool lTransparent);
    void SetColor(Colour text);  // caption colour; repaints at the next message processing
    void SetAction(std::function<void()> bAction);

    Colour TextColour() const;
    bool IsHot() const;
    bool IsProcessing() const;  // `lProcessing`: its action is running
    const std::string& Caption() const;

    // Runs the action as a click would (dropped while it already runs).
    void Click();

    struct Impl;
    ~TBtnBmp() override;

private:
    TBtnBmp(TDialog& dialog, const Settings& settings);
    std::unique_ptr<Impl> impl_;
    friend struct Impl;
};

}  // namespace kit
