// Where the dialog and its controls land on screen.
#include <gtest/gtest.h>

#include "kit/dialog_units.h"
#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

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
        {"main dialog 0,0,460,440", UnitsRule::Dialog, 0, 0, 460, 440, {}, {0, 0, 442, 462}},
        {"picture control", UnitsRule::Control, 10, 60, 80, 80, {}, {120, 20, 160, 160}},
        {"Build Index button", UnitsRule::Control, 90, 50, 80, 25, {}, {100, 180, 160, 50}},
        {"Delay list", UnitsRule::Control, 10, 160, 40, 40, {}, {320, 20, 80, 80}},
        {"Steps list", UnitsRule::Control, 60, 160, 40, 40, {}, {320, 120, 80, 80}},
        {"meter", UnitsRule::Control, 150, 10, 200, 12, {}, {20, 300, 400, 24}},
        {"&Exit", UnitsRule::Control, 200, 150, 60, 20, {}, {300, 400, 120, 40}},
        {"radio item 1: left + 4, one unit wider and higher", UnitsRule::Radio, 110, 155, 50, 10, {}, {318, 220, 102, 22}},
        {"radio item 3", UnitsRule::Radio, 130, 155, 50, 10, {}, {318, 260, 102, 22}},
        // Other base units round through dialog units: 80*4*2/6 = 80 units -> 120 px,
        // right 139 -> 185 units, width 106 units -> 159 px; 10*16/13 = 12 units -> 19.5 -> 20.
        {"picture control at base units 6 x 13", UnitsRule::Control, 10, 60, 80, 80, {6, 13}, {120, 20, 159, 159}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::DialogUnitsToPixels(c.rule, c.top, c.left, c.c, c.d, c.base), c.expected) << c.what;
    }
    EXPECT_THROW(kit::DialogUnitsToPixels(UnitsRule::Control, 0, 0, 1, 1, {0, 16}), std::invalid_argument);
}

TEST(WidgetsGeometry, EveryControlOfTheMainLayoutSitsAtTwiceItsNumbers) {
    testsupport::SampleDialog sample;
    const int label14 = kit::TSay::TextWidth(sample.font14, "Delay");
    ASSERT_GT(label14, 0);
    struct Row {
        const char* what;
        kit::TControl* control;
        PixelRect expected;
    };
    // A list is as wide as given; its height is rounded down to whole rows inside its
    // 1-pixel frame (80 given: 78 inside).
    auto wholeRows = [](const kit::TListBox* list) { return 2 + 78 / list->RowHeight() * list->RowHeight(); };
    const auto& radios = sample.radio->aItems();
    ASSERT_EQ(radios.size(), 3u);
    const Row rows[] = {
        {"picture", sample.image, {120, 20, 160, 160}},
        {"Build Index", sample.build, {100, 180, 160, 50}},
        {"label Delay", sample.delayLabel, {280, 20, 2 * label14, 28}},
        {"Delay list", sample.delayList, {320, 20, 80, wholeRows(sample.delayList)}},
        {"label Steps", sample.stepLabel, {280, 120, 2 * kit::TSay::TextWidth(sample.font14, "Steps"), 28}},
        {"Steps list", sample.stepList, {320, 120, 80, wholeRows(sample.stepList)}},
        {"Typ &1", radios[0], {318, 220, 102, 22}},
        {"Typ &2", radios[1], {318, 240, 102, 22}},
        {"Typ &3", radios[2], {318, 260, 102, 22}},
        {"label Building", sample.meterLabel, {20, 280, 2 * kit::TSay::TextWidth(sample.font14, "Building Index ...."), 28}},
        {"meter", sample.meter, {20, 300, 400, 24}},
        {"&Color", sample.smallButtons[0], {20, 340, 120, 40}},
        {"&Gradient", sample.smallButtons[1], {160, 340, 120, 40}},
        {"&Brush", sample.smallButtons[2], {300, 340, 120, 40}},
        {"&Image", sample.smallButtons[3], {20, 400, 120, 40}},
        {"&STOP ani.", sample.smallButtons[4], {160, 400, 120, 40}},
        {"&Exit", sample.smallButtons[5], {300, 400, 120, 40}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.control->ScreenRect(), row.expected) << row.what;
        const QRect g = kit::WidgetOf(*row.control)->geometry();
        EXPECT_EQ((PixelRect{g.x(), g.y(), g.width(), g.height()}), row.expected) << row.what << " (window)";
    }
    EXPECT_EQ(kit::GETCLIENTRECT(*sample.dialog), (kit::ClientRect{0, 0, 462, 442}));
}

}  // namespace
