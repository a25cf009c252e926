// TBtnBmp: the hover gradient, pressing, keys, and clicks while its action runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::EnsureWidgetsApp;
using testsupport::GrabControl;
using testsupport::PixelAt;

// Builds a left-button mouse event at a local point, with the global position mapped through the
// widget. A press reports the left button as held and a release reports none, which is how Qt
// describes buttons just after they change. sendEvent delivers it synchronously, so the button's
// state has changed before this returns.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at = QPoint(10, 10)) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Fakes the pointer entering (at local 5,5) or leaving. The events go straight to the widget and
// no real pointer moves, so the button's hot state can come only from these events.
void Hover(QWidget* widget, bool on) {
    if (on) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Settings for a 60 x 20 button at the given top and left. A grab of it is 120 x 40, twice the
// given size. The empty bAction gives clicks something to run.
kit::TBtnBmp::Settings SmallButton(int top, int left) {
    kit::TBtnBmp::Settings s;
    s.at = {top, left, 60, 20};
    s.l2007 = true;
    s.lBorder = false;  // the rows checked below are the face's own
    s.bAction = [] {};
    return s;
}

// Each case uses a fresh dialog and button. The gradient callback logs every hot flag the kit asks
// for. After the hover is set, the grab's repaint must ask with the case's flag. The top row and
// bottom row then show the case's edge value, and mid-height shows one fixed value whether hot or
// not.
TEST(ControlsButton, FaceGradientFollowsTheHotFlag) {
    EnsureWidgetsApp();
    struct Case {
        const char* what;
        kit::Colour face;
        bool hot;
        kit::Colour edge;
    };
    // When not hot, the edge equals the face. When hot, both faces change to the same edge value.
    const Case cases[] = {
        {"light blue, not hot", 16765863, false, 16765863},
        {"light blue, hot", 16765863, true, 16768185},
        {"&Exit, not hot", 10526975, false, 10526975},
        {"&Exit, hot", 10526975, true, 16768185},
    };
    for (const Case& c : cases) {
        kit::TDialog dialog(0, 0, 460, 440, "hover");
        kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, SmallButton(170, 80));
        std::vector<bool> asked;
        // The face is copied into the lambda, while asked is captured by reference. Both live for
        // one loop pass, as do the dialog and the button that holds the lambda.
        const kit::Colour face = c.face;
        button->SetClrGrad([face, &asked](bool hot) {
            asked.push_back(hot);
            return testsupport::HoverGradient(face, hot);
        });
        testsupport::ShowWithoutLoop(dialog);
        Hover(kit::WidgetOf(*button), c.hot);
        EXPECT_EQ(button->IsHot(), c.hot) << c.what;
        // Cleared here so that only the asks made by the grab's repaint are counted, not those
        // made while showing or hovering.
        asked.clear();
        const QImage face40 = GrabControl(*button);
        // 120 x 40 is the 60 x 20 placement doubled. Rows 0, 20 and 39 below are the top, middle
        // and last rows.
        ASSERT_EQ(face40.size(), QSize(120, 40));
        ASSERT_FALSE(asked.empty()) << c.what << ": bClrGrad asked at the repaint";
        EXPECT_EQ(asked.back(), c.hot) << c.what;
        EXPECT_EQ(PixelAt(face40, 60, 0), c.edge) << c.what << " top row";
        EXPECT_EQ(PixelAt(face40, 60, 20), 16777215) << c.what << " mid-height";
        EXPECT_EQ(PixelAt(face40, 60, 39), c.edge) << c.what << " bottom row";
    }
}

// The press lands at (10,10) with no Enter event sent, yet the button reports hot. The release
// clears that. Each grab checks that the repaint followed: the top row takes the hot edge value,
// then the plain face value.
TEST(ControlsButton, EnterLeavePressAndReleaseRepaintAndPressedCountsAsHot) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "states");
    kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, SmallButton(170, 80));
    button->SetClrGrad([](bool hot) { return testsupport::HoverGradient(16765863, hot); });
    testsupport::ShowWithoutLoop(dialog);
    QWidget* w = kit::WidgetOf(*button);
    SendMouse(w, QEvent::MouseButtonPress);
    EXPECT_TRUE(button->IsHot()) << "pressed, pointer not over it";
    EXPECT_EQ(PixelAt(GrabControl(*button), 60, 0), 16768185);
    SendMouse(w, QEvent::MouseButtonRelease);
    EXPECT_FALSE(button->IsHot());
    EXPECT_EQ(PixelAt(GrabControl(*button), 60, 0), 16765863);
}

// A 16 x 16 keyed ground carries a solid 8 x 8 red square at 4..11. Pressing must shift the whole
// picture by exactly one pixel right and one down.
TEST(ControlsButton, APressedButtonDrawsItsPictureOnePixelRightAndDown) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    QImage picture = testsupport::SolidPicture(16, 16, kit::RGB(255, 0, 255));  // keyed-out ground
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) picture.setPixelColor(x, y, QColor(200, 0, 0));
    kit::TDialog dialog(0, 0, 460, 440, "press");
    auto s = SmallButton(170, 10);
    // The picture file is written into a temporary folder that lives for the whole test.
    s.pictureFile = dir.Save("Pic.bmp", picture);
    kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, s);
    testsupport::ShowWithoutLoop(dialog);
    // Grabs afresh on each call and scans row by row, left to right, returning the first red pixel
    // or (-1,-1). The square is solid, so moving the picture by (1,1) moves this first pixel by
    // exactly (1,1).
    auto firstRed = [&] {
        const QImage img = GrabControl(*button);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (PixelAt(img, x, y) == kit::RGB(200, 0, 0)) return QPoint(x, y);
        return QPoint(-1, -1);
    };
    const QPoint up = firstRed();
    ASSERT_NE(up, QPoint(-1, -1)) << "the picture is drawn";
    // 12 is just past where the square would start if the picture sat at the button's left edge.
    EXPECT_LE(up.x(), 12) << "layout LEFT: the picture at the left";
    SendMouse(kit::WidgetOf(*button), QEvent::MouseButtonPress);
    EXPECT_EQ(firstRed(), up + QPoint(1, 1));
}

// A press then a release far outside the button runs nothing. A press and release inside it runs
// the action once. Return and Space, each sent as a press and a release, add one run each, for 3
// in total.
TEST(ControlsButton, ActionRunsOnReleaseOverItOrOnEnterAndSpace) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "keys");
    int runs = 0;
    auto s = SmallButton(170, 10);
    s.bAction = [&] { ++runs; };
    kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, s);
    testsupport::ShowWithoutLoop(dialog);
    QWidget* w = kit::WidgetOf(*button);
    SendMouse(w, QEvent::MouseButtonPress);
    // (500,500) lies outside the 120 x 40 widget.
    SendMouse(w, QEvent::MouseButtonRelease, QPoint(500, 500));  // released elsewhere
    EXPECT_EQ(runs, 0);
    SendMouse(w, QEvent::MouseButtonPress);
    SendMouse(w, QEvent::MouseButtonRelease);
    EXPECT_EQ(runs, 1);
    // The keys go straight to the button widget, not through the dialog's focus.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    EXPECT_EQ(runs, 3);
}

// While build's action runs, it clicks itself twice (by mouse and by Click) and clicks stop once.
// Only stop's click runs. Once the action returns, build is no longer processing and a new click
// runs it again.
TEST(ControlsButton, AClickWhileItsOwnActionRunsIsDroppedOtherButtonsStillWork) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "busy");
    int buildRuns = 0;
    int stopRuns = 0;
    bool processingSeen = false;
    // Both start null and are assigned before the first Click, and the action captures them by
    // reference, so it sees the created buttons.
    kit::TBtnBmp* build = nullptr;
    kit::TBtnBmp* stop = nullptr;
    auto s = SmallButton(90, 50);
    s.bAction = [&] {
        ++buildRuns;
        // Records whether the button reports itself as processing from inside its own action.
        processingSeen = build->IsProcessing();
        // A second click on the same button while the action runs, and one on another.
        QWidget* w = kit::WidgetOf(*build);
        SendMouse(w, QEvent::MouseButtonPress);
        SendMouse(w, QEvent::MouseButtonRelease);
        build->Click();
        stop->Click();
    };
    build = kit::TBtnBmp::New(dialog, s);
    auto t = SmallButton(200, 80);
    t.bAction = [&] { ++stopRuns; };
    stop = kit::TBtnBmp::New(dialog, t);
    testsupport::ShowWithoutLoop(dialog);
    build->Click();
    EXPECT_EQ(buildRuns, 1);
    EXPECT_EQ(stopRuns, 1);
    EXPECT_TRUE(processingSeen);
    EXPECT_FALSE(build->IsProcessing());
    build->Click();
    EXPECT_EQ(buildRuns, 2) << "after the action the button works again";
}

TEST(ControlsButton, TransparentFaceShowsTheDialogBackgroundLinedUp) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    const QImage tile = testsupport::DistinctPixels(7, 5);
    kit::TDialog dialog(0, 0, 460, 440, "see-through");
    auto s = SmallButton(90, 50);
    // An 80 x 25 button, rounded and transparent. Its rectangle is doubled on screen like the
    // others, so both points checked below fall on its face.
    s.at.width = 80, s.at.height = 25, s.lRound = true, s.lTransparent = true;
    kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, s);
    // The brush is set after the button exists, so the button has to show a background given to
    // the dialog later.
    dialog.SetBrush(kit::TBrush::FromFile(dir.Save("Tile.bmp", tile)));
    testsupport::ShowWithoutLoop(dialog);
    const QImage shot = testsupport::GrabDialog(dialog);
    const kit::PixelRect r = button->ScreenRect();
    // Each screen point (x,y) is compared with tile pixel (x mod 7, y mod 5). A match means the
    // face shows the dialog's tiling, anchored at the dialog's origin and not restarted at the
    // button's corner.
    for (const QPoint p : {QPoint(r.x + 40, r.y + 10), QPoint(r.x + 81, r.y + 33)}) {
        EXPECT_EQ(shot.pixelColor(p), tile.pixelColor(p.x() % 7, p.y() % 5)) << p.x() << "," << p.y();
    }
    // SetColor sets the value that TextColour reports.
    button->SetColor(65535);
    EXPECT_EQ(button->TextColour(), 65535);
}

}  // namespace
