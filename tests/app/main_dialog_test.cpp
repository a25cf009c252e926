// The main dialog as built by MAIN: geometry of its controls, the initial selections,
// what the lists, radios and buttons change, and a build on request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "app/access_ui.h"
#include "app/main_dialog.h"
#include "app/module_state.h"
#include "engine/engine.h"
#include "kit/image.h"
#include "kit/meter.h"
#include "kit/resources.h"
#include "kit/widgets_qt.h"
#include "tests/support/app_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"
#include "tests/support/widgets_env.h"

namespace {

// MAIN's start-up up to the dialog, on a small table and the built program folder's
// images: the values MAIN owns, then the dialog built over them.
class DialogHarness {
public:
    explicit DialogHarness(int records) {
        app_test::EnsureApplication();
        std::vector<std::string> names;
        for (int i = 0; i < records; ++i) {
            names.push_back("NAME" + std::to_string(100 - i));
        }
        const std::string dbf = engine_test::WriteLastTable(dir_.path(), "CUST.dbf", names, 12);
        app::ModuleState& m = m_;
        m.cImgPath = std::string(VORPEX_DIST_DIR) + "/IMAGES/";
        engine::RDDSETDEFAULT("DBFCDX");
        EXPECT_TRUE(engine::DBUSEAREA(true, "", dbf, "CUST", true, false));
        m.nRecTotal = engine::RECCOUNT();
        fonts_[0] = kit::TFont::New("Arial", 0, -14);
        fonts_[1] = kit::TFont::New("Arial", 0, -18, false, true);
        kit::SETRESOURCES(m.cImgPath + "VORBTN.dll");
        d_ = app::BUILD_MAIN_DIALOG(m_, ui_, bound_, fonts_[0], fonts_[1]);
    }
    ~DialogHarness() {
        d_.reset();
        kit::FREERESOURCES();
        engine::DBCLOSEALL();
    }

    // Runs the dialog as MAIN does; `body` runs once it is shown.
    void Run(const std::function<void()>& body) {
        QTimer::singleShot(0, [&] { body(); });
        app::ACTIVATE_MAIN_DIALOG(m_, *d_);
    }

    app::ModuleState& m() { return m_; }
    app::MainDialog& d() { return *d_; }
    const kit::TFont& font14() const { return fonts_[0]; }
    app::DialogValues& bound() { return bound_; }
    const engine_test::TempDir& dir() const { return dir_; }

private:
    engine_test::TempDir dir_;
    kit::TFont fonts_[2];
    app::ModuleState m_;
    app::KitAccessUi ui_;
    app::DialogValues bound_;
    std::unique_ptr<app::MainDialog> d_;
};

// Two colours that differ by at most a few steps in each channel (a gradient's first
// row inside the outline is already a little on its way to white).
::testing::AssertionResult Close(kit::Colour got, kit::Colour want) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 8) {
            return ::testing::AssertionFailure() << got << " is not close to " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether the main dialog's window is on the screen.
bool DialogShown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "Merquel Release 3.1") {
            return true;
        }
    }
    return false;
}

// The one table of the main dialog's layout: every control at twice its given numbers
// (dialog units at base 8 x 16), both as the kit reports it and where its window is.
TEST(MainDialog, ControlsSitWhereTheDialogPlacesThem) {
    DialogHarness h(3);
    app::MainDialog& d = h.d();
    // A label is as wide as its text at twice the size given (the dialog-unit factor).
    const auto label = [&h](const char* text) { return 2 * kit::TSay::TextWidth(h.font14(), text); };
    ASSERT_GT(label("Delay"), 0);
    struct Case {
        const char* name;
        const kit::TControl* control;
        kit::PixelRect rect;  // x, y, width, height
    };
    ASSERT_EQ(d.ORAD3->aItems().size(), 3u);
    const std::vector<Case> cases = {
        {"picture", d.oImage, {120, 20, 160, 160}},
        {"Build Index", d.oBtnBuild, {100, 180, 160, 50}},
        // 80 x 80 given; four whole 16-pixel rows inside the 1-pixel frame.
        {"Delay list", d.oLbxDelay, {320, 20, 80, 66}},
        {"Steps list", d.oLbxSteps, {320, 120, 80, 66}},
        {"Typ 1", d.ORAD3->aItems()[0], {318, 220, 102, 22}},
        {"Typ 2", d.ORAD3->aItems()[1], {318, 240, 102, 22}},
        {"Typ 3", d.ORAD3->aItems()[2], {318, 260, 102, 22}},
        {"meter", d.oMeter, {20, 300, 400, 24}},
        {"Color", d.oBtnColor, {20, 340, 120, 40}},
        {"Gradient", d.oBtnGrad, {160, 340, 120, 40}},
        {"Brush", d.oBtnBrush, {300, 340, 120, 40}},
        {"Image", d.oBtnImage, {20, 400, 120, 40}},
        {"STOP ani.", d.oBtnStop, {160, 400, 120, 40}},
        {"Exit", d.oBtnExit, {300, 400, 120, 40}},
        {"Delay label", d.oSayDelay, {280, 20, label("Delay"), 28}},
        {"Steps label", d.oSaySteps, {280, 120, label("Steps"), 28}},
        {"Building label", d.oSayBuild, {20, 280, label("Building Index ...."), 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->ScreenRect(), c.rect);
        const QRect g = kit::WidgetOf(*c.control)->geometry();
        EXPECT_EQ((kit::PixelRect{g.x(), g.y(), g.width(), g.height()}), c.rect) << "its window";
    }
    EXPECT_EQ(d.oDlg->GetClientRect(), (kit::ClientRect{0, 0, 462, 442}));
    EXPECT_EQ(kit::GETCLIENTRECT(*d.oDlg), (kit::ClientRect{0, 0, 462, 442}));
    EXPECT_EQ(d.oDlg->Title(), "Merquel Release 3.1");
}

// The dialog as the user first sees it: every control paints something over the
// marble. VORPEX_WIDGETS_SCREENSHOT names a file to keep the picture in, for a look.
TEST(MainDialog, EveryControlPaintsOverTheMarble) {
    DialogHarness h(3);
    app::MainDialog& d = h.d();
    QImage shot;
    struct Face {
        const char* name;
        kit::PixelRect rect;
        QImage image;
    };
    std::vector<Face> faces;
    h.Run([&] {
        testsupport::PumpFor(30);
        shot = testsupport::GrabDialog(*d.oDlg);
        const std::vector<std::pair<const char*, kit::TControl*>> controls = {
            {"picture", d.oImage},       {"Build Index", d.oBtnBuild}, {"Delay label", d.oSayDelay},
            {"Delay list", d.oLbxDelay}, {"Steps label", d.oSaySteps}, {"Steps list", d.oLbxSteps},
            {"Typ 1", d.ORAD3->aItems()[0]}, {"Building label", d.oSayBuild}, {"meter", d.oMeter},
            {"Color", d.oBtnColor},      {"Exit", d.oBtnExit}};
        for (const auto& [name, control] : controls) {
            faces.push_back({name, control->ScreenRect(), testsupport::GrabControl(*control)});
        }
        d.oDlg->End();
    });
    ASSERT_EQ(shot.size(), QSize(442, 462));
    if (const char* where = std::getenv("VORPEX_WIDGETS_SCREENSHOT")) {
        shot.save(where);
    }
    // The marble is tiled from the client area's corner at its own size: a control that
    // paints nothing of its own would show exactly the marble's pixels.
    const QImage marble(QString::fromStdString(h.m().cImgPath + "Marble.bmp"));
    ASSERT_FALSE(marble.isNull());
    for (const Face& f : faces) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.image.isNull());
        int own = 0;
        for (int y = 0; y < f.image.height(); ++y) {
            for (int x = 0; x < f.image.width(); ++x) {
                const QRgb under = marble.pixel((f.rect.x + x) % marble.width(), (f.rect.y + y) % marble.height());
                own += qRed(f.image.pixel(x, y)) != qRed(under) || qGreen(f.image.pixel(x, y)) != qGreen(under) ||
                       qBlue(f.image.pixel(x, y)) != qBlue(under);
            }
        }
        EXPECT_GT(own, f.image.width() * f.image.height() / 50) << "pixels of its own over the marble";
    }
}

TEST(MainDialog, ButtonsCarryTheirCaptionsTooltipsAndFaces) {
    DialogHarness h(3);  // no SETBALLOON here: the tooltips' texts stay readable
    app::MainDialog& d = h.d();
    struct Case {
        kit::TBtnBmp* button;
        const char* caption;
        const char* tooltip;     // CR LF shown as a line break
        kit::Colour face;        // near the top and bottom edges when not hot; 0: none of its own
    };
    const std::vector<Case> cases = {
        {d.oBtnBuild, "&Build Index", "Run\nImage-animation", 0},
        {d.oBtnColor, "&Color", "use color\nBackground", 16765863},
        {d.oBtnGrad, "&Gradient", "use Gradient\nBackground", 16765863},
        {d.oBtnBrush, "&Brush", "use Brush\nBackground", 16765863},
        {d.oBtnImage, "&Image", "use Image\nBackground", 16765863},
        {d.oBtnStop, "&STOP ani.", "STOP\nanimation", 16765863},
        {d.oBtnExit, "&Exit", "Exit\nAnimation-Test", 10526975},
    };
    h.Run([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.caption);
            EXPECT_EQ(c.button->Caption(), c.caption);
            EXPECT_EQ(kit::WidgetOf(*c.button)->toolTip().toStdString(), c.tooltip);
            if (c.face != 0) {
                EXPECT_EQ(c.button->TextColour(), 128);
                // Inside the outline: one row in from the top and bottom edges.
                const QImage face = testsupport::GrabControl(*c.button);
                EXPECT_TRUE(Close(testsupport::PixelAt(face, 60, 1), c.face));
                EXPECT_TRUE(Close(testsupport::PixelAt(face, 60, 38), c.face));
            }
        }
        EXPECT_EQ(kit::WidgetOf(*d.oImage)->toolTip().toStdString(), "Image");
        h.d().oDlg->End();
    });
}

TEST(MainDialog, StartsWithTheBoundSelectionsAndTheMarbleBackground) {
    DialogHarness h(3);
    app::ModuleState& m = h.m();
    app::MainDialog& d = h.d();
    h.Run([&] {
        EXPECT_EQ(h.d().oLbxDelay->SelectedIndex(), 2);  // "100"
        EXPECT_EQ(h.d().oLbxSteps->SelectedIndex(), 0);  // "5" is none of its items
        EXPECT_EQ(h.bound().cStep, "5");
        EXPECT_EQ(m.nStep, 5);
        EXPECT_EQ(m.nDelay, 100);
        EXPECT_EQ(h.d().ORAD3->Checked(), 1);
        EXPECT_EQ(m.cAniPrefix, "A_");
        EXPECT_EQ(d.oMeter->Value(), 1);
        EXPECT_EQ(d.oMeter->nTotal(), 3);
        EXPECT_FALSE(d.oImage->hBitmap().IsNull());  // the still picture "C_30"
        EXPECT_EQ(d.oBtnBuild->TextColour(), 255);  // the on-init marble, red caption
        EXPECT_NE(h.d().oDlg->Brush(), nullptr);
        EXPECT_EQ(h.d().oBtnExit->TextColour(), 128);
        h.d().oDlg->End();
    });
}

TEST(MainDialog, ListsRadiosAndButtonsSetTheModuleState) {
    DialogHarness h(3);
    app::ModuleState& m = h.m();
    app::MainDialog& d = h.d();
    h.Run([&] {
        d.oLbxSteps->Select(1);
        EXPECT_EQ(h.bound().cStep, "10");
        EXPECT_EQ(m.nStep, 10);
        d.oLbxDelay->Select(4);
        EXPECT_EQ(m.nDelay, 200);

        struct Radio {
            int position;
            const char* prefix;
            int frames;
        };
        for (const Radio& r : {Radio{2, "B_", 18}, Radio{3, "C_", 12}, Radio{1, "A_", 20}}) {
            SCOPED_TRACE(r.position);
            m.nFrame = 15;
            d.ORAD3->Select(r.position);
            EXPECT_EQ(h.bound().nAniSet, r.position);
            EXPECT_EQ(m.cAniPrefix, r.prefix);
            EXPECT_EQ(m.nFrames, r.frames);
            EXPECT_EQ(m.nFrame, 15);  // the animation restarts it, not the radio
        }

        struct Background {
            kit::TBtnBmp* button;
            int type;
            kit::Colour caption;
        };
        for (const Background& b : {Background{d.oBtnColor, 1, 255}, Background{d.oBtnGrad, 2, 0},
                                    Background{d.oBtnImage, 4, 65535}, Background{d.oBtnBrush, 3, 255}}) {
            SCOPED_TRACE(b.type);
            const kit::TBrush* before = d.oDlg->Brush();
            b.button->Click();
            EXPECT_EQ(m.nBackType, b.type);
            EXPECT_EQ(d.oBtnBuild->TextColour(), b.caption);
            EXPECT_NE(d.oDlg->Brush(), before);
        }

        m.lRunning = true;
        d.oBtnStop->Click();
        EXPECT_FALSE(m.lRunning);
        d.oBtnExit->Click();
        EXPECT_TRUE(d.oDlg->IsEnding());
    });
}

TEST(MainDialog, BuildIndexRebuildsTheTagAndEmptiesTheMeter) {
    DialogHarness h(7);
    app::ModuleState& m = h.m();
    app::MainDialog& d = h.d();
    h.Run([&] {
        h.d().oLbxDelay->Select(0);  // 1 ms a frame
        m.lRunning = false;
        d.oBtnBuild->Click();
        EXPECT_TRUE(m.lRunning);  // set by the action, not cleared by a full build
        EXPECT_EQ(m.nMeterValue, 0);
        EXPECT_EQ(d.oMeter->Value(), 0);
        h.d().oDlg->End();
    });
    EXPECT_EQ(engine_test::ReadTagKeys(h.dir().file("CUST.cdx"), "CUST1").size(), 7u);
}

}  // namespace

TEST(MainDialog, ClicksDuringABuildRunInsideItAndAnEndWaitsForIt) {
    DialogHarness h(30);
    app::ModuleState& m = h.m();
    app::MainDialog& d = h.d();
    std::vector<int> frames;  // the next frame number at each pump during the build
    const kit::TBrush* brushBefore = nullptr;
    bool clicked = false;
    bool endedEarly = false;
    h.Run([&] {
        d.oLbxDelay->Select(0);  // 1 ms a frame; the step stays 5
        brushBefore = d.oDlg->Brush();
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [&] {
            if (!d.oBtnBuild->IsProcessing()) {
                return;
            }
            frames.push_back(m.nFrame);
            endedEarly = endedEarly || !DialogShown();
            if (!clicked) {
                clicked = true;
                d.oBtnBuild->Click();  // dropped: builds never nest
                d.oBtnGrad->Click();   // the background changes at once
                EXPECT_NE(d.oDlg->Brush(), brushBefore);
                d.oBtnExit->Click();   // takes effect once the build has ended
            }
        });
        pump.start(0);
        d.oBtnBuild->Click();
        EXPECT_TRUE(d.oDlg->IsEnding());
    });
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(endedEarly);
    // 30 records, step 5: calls at records 1, 6, ..., 26 and one after the walk, so the
    // frame number only ever grows, up to 8.
    ASSERT_GE(frames.size(), 7u);  // every progress call pumps at least once
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    EXPECT_EQ(m.nFrame, 8);
    EXPECT_EQ(m.nBackType, 2);
    EXPECT_EQ(m.nMeterValue, 0);
    EXPECT_EQ(engine_test::ReadTagKeys(h.dir().file("CUST.cdx"), "CUST1").size(), 30u);
}

TEST(MainDialog, StopAndExitKeysDuringABuildStopItThenCloseTheDialog) {
    DialogHarness h(30);
    app::ModuleState& m = h.m();
    app::MainDialog& d = h.d();
    QWidget* window = kit::WindowOf(*d.oDlg);
    // Should the keys fail, end anyway so the test cannot hang.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] { m.lRunning = false; d.oDlg->End(); });
    h.Run([&] {
        d.oLbxDelay->Select(0);  // 1 ms a frame; the step stays 5
        QApplication::setActiveWindow(window);
        kit::WidgetOf(*d.oBtnBuild)->setFocus();
        // Queued now, delivered by the build's first progress call through the pump.
        for (const int key : {int(Qt::Key_S), int(Qt::Key_E)}) {
            QApplication::postEvent(window->focusWidget(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::AltModifier, QString(QChar(key).toLower())));
        }
        fallback.start(5000);
        d.oBtnBuild->Click();
        EXPECT_FALSE(m.lRunning) << "\"&STOP ani.\" by its key";
        EXPECT_TRUE(d.oDlg->IsEnding()) << "\"&Exit\" by its key, waiting for the build";
    });
    EXPECT_TRUE(fallback.isActive()) << "the keys ended the build and the dialog, not the fallback";
    EXPECT_EQ(m.nMeterValue, 0);
    // Stopped at the first progress call: only the first record made it into the tag.
    EXPECT_LT(engine_test::ReadTagKeys(h.dir().file("CUST.cdx"), "CUST1").size(), 30u);
}
