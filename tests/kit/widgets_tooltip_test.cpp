// Tooltips: the balloon style's switch, the balloon the kit draws, the plain form.
#include <gtest/gtest.h>

#include "kit/tooltip.h"
#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

TEST(WidgetsTooltip, SetBalloonReturnsThePreviousSetting) {
    const bool start = kit::SETBALLOON(true);
    EXPECT_FALSE(start) << "plain tooltips until switched on";
    EXPECT_TRUE(kit::SETBALLOON(false));
    EXPECT_FALSE(kit::SETBALLOON(start));
}

TEST(WidgetsTooltip, BalloonShowsTitleAndLinesOnItsBackColourAtMost300Wide) {
    testsupport::EnsureWidgetsApp();
    kit::SETBALLOON(true);
    kit::TDialog dialog(0, 0, 460, 440, "tips");
    kit::TBtnBmp::Settings s;
    s.at = {170, 80, 60, 20}, s.caption = "&Gradient";
    kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, s);
    struct Case {
        const char* what;
        kit::Tooltip tip;
    };
    const std::string longLine(400, 'x');
    const Case cases[] = {
        {"two lines with a title", {"use Gradient\r\nBackground", "GRADIENT", 1, 0, 14089979}},
        {"a long text wraps", {"word " + longLine + " more words here and there", "", 0, 0, 16762767}},
    };
    testsupport::ShowWithoutLoop(dialog);
    for (const Case& c : cases) {
        button->SetToolTip(c.tip);
        QWidget* balloon = kit::ShownBalloonOf(kit::WidgetOf(*button));
        ASSERT_NE(balloon, nullptr) << c.what;
        EXPECT_LE(balloon->width(), 300) << c.what;
        const QImage shot = balloon->grab().toImage();
        // The body's inside, left of the text, shows the back colour.
        EXPECT_EQ(testsupport::PixelAt(shot, 3, shot.height() - 4), c.tip.backColour) << c.what;
        // The pointer sits on top, toward the control: the top row's corners are outside the balloon.
        EXPECT_TRUE(balloon->mask().isEmpty() || !balloon->mask().contains(QPoint(0, 0))) << c.what;
        balloon->hide();
    }
    kit::SETBALLOON(false);
    button->SetToolTip("Image");
    EXPECT_EQ(kit::ShownBalloonOf(kit::WidgetOf(*button)), nullptr);
    EXPECT_EQ(kit::WidgetOf(*button)->toolTip().toStdString(), "Image");
    button->SetToolTip(kit::Tooltip{"Exit\r\nAnimation-Test", "EXIT", 1, 0, 14089979});
    EXPECT_EQ(kit::WidgetOf(*button)->toolTip().toStdString(), "Exit\nAnimation-Test");
}

}  // namespace
