// The one place where given coordinates become pixels on screen.
//
// The kit describes a dialog to the window system in dialog units, derived from the
// given pixels and the dialog base units (8 x 16 here):
//   - the dialog's own rectangle (pixel flag on): units = 4 * px / baseX and
//     8 * px / baseY (whole parts), width = right - left + 1, height = bottom - top + 1;
//   - a control's top, left, width, height: bottom = top + height - 1 and
//     right = left + width - 1, converted with a factor 2 (the kit's true-pixel mode
//     being off), then width/height = right - left + 1 / bottom - top + 1 units;
//   - a radio button: left + 4, bottom = top + height, right = left + width.
// Units become pixels as the window system maps them: px = units * base / 4 (or / 8).
// At base units 8 x 16 every control lands at exactly twice its given numbers.
#pragma once

namespace kit {

struct PixelRect {
    int x;
    int y;
    int width;
    int height;
    bool operator==(const PixelRect&) const = default;
};

struct DialogBaseUnits {
    int x = 8;
    int y = 16;
};

enum class UnitsRule {
    Dialog,   // the dialog's rectangle in pixels: top, left, bottom, right
    Control,  // a control: top, left, width, height, factor 2
    Radio,    // a radio button of a TRadMenu: the control rule's exception
};

// Where a control goes, as the program gives it: top, left, width, height. Every
// control's Settings starts with `Placement at` and gives each member a default, so a
// caller names only what it sets: `{.at = {10, 60, 80, 80}, .resource = "C_30"}`.
struct Placement {
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
};

// For UnitsRule::Dialog, `c` and `d` are bottom and right; otherwise width and height.
// The dialog's result is its client area (x, y = the given left, top).
PixelRect DialogUnitsToPixels(UnitsRule rule, int top, int left, int c, int d,
                              DialogBaseUnits base = {});
// A control's or a radio button's placement (UnitsRule::Control or Radio) in pixels.
PixelRect DialogUnitsToPixels(UnitsRule rule, const Placement& at, DialogBaseUnits base = {});

}  // namespace kit
