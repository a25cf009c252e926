// Tooltips of the kit's controls.
#pragma once

#include <string>

#include "kit/colour.h"

namespace kit {

// The program's Tooltip list {text, title, icon, text colour, back colour}. CR LF in
// the text starts a new line. Icon 1 is the information icon, shown only with a title.
struct Tooltip {
    std::string text;
    std::string title;
    int icon = 0;
    Colour textColour = 0;
    Colour backColour = RGB(255, 255, 225);
};

// Switches the balloon style for every tooltip attached from then on; returns the
// previous setting. Off by default: tooltips are then the platform's plain ones.
bool SETBALLOON(bool on);

}  // namespace kit
