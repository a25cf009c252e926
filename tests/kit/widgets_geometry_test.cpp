// How a dialog's and its controls' numbers become pixels: the dialog-unit rules.
#include <gtest/gtest.h>

#include "kit/dialog_units.h"

namespace {

using kit::PixelRect;
using kit::UnitsRule;

struct UnitsCase {
    const char* what;
    UnitsRule rule;
    int top, left, c, d;
    kit::DialogBaseUnits base;
    PixelRect expected;
};

TEST(WidgetsGeometry, DialogUnitsToPixelsFollowsTheDialogTemplateRules) {
    const UnitsCase cases[] = {
        {"dialog: bottom and right given, two pixels more", UnitsRule::Dialog, 0, 0, 460, 440, {}, {0, 0, 442, 462}},
        {"square control", UnitsRule::Control, 10, 60, 80, 80, {}, {120, 20, 160, 160}},
        {"wide control", UnitsRule::Control, 90, 50, 80, 25, {}, {100, 180, 160, 50}},
        {"small square", UnitsRule::Control, 10, 160, 40, 40, {}, {320, 20, 80, 80}},
        {"small square lower down", UnitsRule::Control, 60, 160, 40, 40, {}, {320, 120, 80, 80}},
        {"long and low", UnitsRule::Control, 150, 10, 200, 12, {}, {20, 300, 400, 24}},
        {"control at the far side", UnitsRule::Control, 200, 150, 60, 20, {}, {300, 400, 120, 40}},
        {"radio item: left + 4, one unit wider and higher", UnitsRule::Radio, 110, 155, 50, 10, {}, {318, 220, 102, 22}},
        {"radio item further down", UnitsRule::Radio, 130, 155, 50, 10, {}, {318, 260, 102, 22}},
        // Other base units round through dialog units: 80*4*2/6 = 80 units -> 120 px,
        // right 139 -> 185 units, width 106 units -> 159 px; 10*16/13 = 12 units -> 19.5 -> 20.
        {"square control at base units 6 x 13", UnitsRule::Control, 10, 60, 80, 80, {6, 13}, {120, 20, 159, 159}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::DialogUnitsToPixels(c.rule, c.top, c.left, c.c, c.d, c.base), c.expected) << c.what;
    }
    // A base width of 0 is rejected with std::invalid_argument.
    EXPECT_THROW(kit::DialogUnitsToPixels(UnitsRule::Control, 0, 0, 1, 1, {0, 16}), std::invalid_argument);
}

}  // namespace
