/*
 * Converts a placement to pixels by truncating it to dialog units and converting back with the
 * given base units. The rule decides how the third and fourth numbers are read and whether they
 * are scaled by 2.
 */
#include "kit/dialog_units.h"

#include <stdexcept>

namespace kit {
namespace {

// The window system's MulDiv: value * numerator / denominator, rounded half away from 0.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

PixelRect DialogUnitsToPixels(UnitsRule rule, int top, int left, int c, int d, DialogBaseUnits base) {
    if (base.x <= 0 || base.y <= 0) throw std::invalid_argument("dialog base units must be positive");
    int bottom = 0;
    int right = 0;
    int factor = 1;
    switch (rule) {
    case UnitsRule::Dialog:
        bottom = c;
        right = d;
        break;
    case UnitsRule::Control:
        right = left + c - 1;
        bottom = top + d - 1;
        factor = 2;
        break;
    case UnitsRule::Radio:
        left += 4;
        right = left + c;
        bottom = top + d;
        factor = 2;
        break;
    }
    // Integer division truncates to whole units. Control rule at base 8 x 16 with left 10 and
    // width 30: left is 2×4×10/8 = 10 units, which gives MulDiv(10, 8, 4) = 20 pixels. right is 39
    // units, so width is 30 units, or 60 pixels.
    auto hUnits = [&](int px) { return factor * 4 * px / base.x; };
    auto vUnits = [&](int px) { return factor * 8 * px / base.y; };
    const int unitLeft = hUnits(left);
    const int unitTop = vUnits(top);
    const int unitWidth = hUnits(right) - unitLeft + 1;
    const int unitHeight = vUnits(bottom) - unitTop + 1;
    PixelRect r{MulDiv(unitLeft, base.x, 4), MulDiv(unitTop, base.y, 8), MulDiv(unitWidth, base.x, 4),
                MulDiv(unitHeight, base.y, 8)};
    // The Dialog rule keeps the given position unscaled; only its size goes through units.
    if (rule == UnitsRule::Dialog) {
        r.x = left;
        r.y = top;
    }
    return r;
}

PixelRect DialogUnitsToPixels(UnitsRule rule, const Placement& at, DialogBaseUnits base) {
    return DialogUnitsToPixels(rule, at.top, at.left, at.width, at.height, base);
}

}  // namespace kit
