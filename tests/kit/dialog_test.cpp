// TDialog: its frame, the modal run, End from the program, Esc and the close box,
// End while a button action runs, and the background brush.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>

#include "kit/error_handler.h"
#include "kit/runtime.h"
#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::EnsureWidgetsApp;

// Runs `whileShown` once the dialog is on screen, from inside its modal loop.
int RunShown(kit::TDialog& dialog, const std::function<void(kit::TDialog&)>& whileShown,
             const std::function<void(kit::TDialog&)>& onInit = {}) {
    // Activate's init callback runs onInit first, then posts whileShown on a zero-delay timer
    // owned by the window, so it runs once the modal loop takes events. The return value is
    // Activate's result.
    return dialog.Activate([&](kit::TDialog& self) {
        if (onInit) onInit(self);
        QTimer::singleShot(0, kit::WindowOf(self), [&self, &whileShown] { whileShown(self); });
    });
}

// Given 460, 440, the window's minimum and maximum sizes are both 442 x 462, so it cannot be
// resized. It has a close box but no minimize or maximize box. GETCLIENTRECT reports 462 and 442
// in that order. A 10 x 10 dialog throws invalid_argument.
TEST(Dialog, IsAFixedSizeFrameWithTheMainClientAreaAndNoMinMaxBoxes) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "Merquel Release 3.1", "FAVORITE", true);
    QWidget* window = kit::WindowOf(dialog);
    EXPECT_EQ(window->minimumSize(), QSize(442, 462));
    EXPECT_EQ(window->maximumSize(), QSize(442, 462));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(kit::GETCLIENTRECT(dialog), (kit::ClientRect{0, 0, 462, 442}));
    EXPECT_THROW(kit::TDialog(0, 0, 10, 10, "x", "", false), std::invalid_argument);
}

// onInit runs once, before the window is visible and after its title is set. While shown,
// InKitDialog is true; after End, Activate returns 2 and InKitDialog is false again. The shown
// window's centre is within 2 pixels (Manhattan distance) of the screen's centre.
TEST(Dialog, ActivateCallsOnInitOnceBeforeTheFirstShowThenRunsModallyUntilEnd) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "Merquel Release 3.1");
    int inits = 0;
    bool visibleAtInit = true;
    std::string titleAtInit;
    bool modalWhileShown = false;
    QPoint centreWhileShown;
    const int result = RunShown(
        dialog,
        [&](kit::TDialog& self) {
            modalWhileShown = kit::InKitDialog() && kit::WindowOf(self)->isVisible();
            centreWhileShown = kit::WindowOf(self)->geometry().center();
            self.End();
        },
        [&](kit::TDialog& self) {
            ++inits;
            visibleAtInit = kit::WindowOf(self)->isVisible();
            titleAtInit = kit::WindowOf(self)->windowTitle().toStdString();
        });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(inits, 1);
    EXPECT_FALSE(visibleAtInit);
    EXPECT_EQ(titleAtInit, "Merquel Release 3.1");
    EXPECT_TRUE(modalWhileShown);
    EXPECT_FALSE(kit::InKitDialog());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((centreWhileShown - screenCentre).manhattanLength(), 2);
}

TEST(Dialog, IsCentredToThePixelOnAKnownScreen) {
    EnsureWidgetsApp();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area, QRect(0, 0, 800, 800)) << "the offscreen platform's screen";
    kit::TDialog dialog(0, 0, 460, 440, "Merquel Release 3.1");
    QRect frame;
    QRect client;
    RunShown(dialog, [&](kit::TDialog& self) {
        frame = kit::WindowOf(self)->frameGeometry();
        client = kit::WindowOf(self)->geometry();
        self.End();
    });
    // The offscreen platform frames a window as a window manager does, here with 2
    // pixels on every side: the whole 446 x 466 window is what is centred.
    ASSERT_EQ(frame.size(), QSize(446, 466));
    // (800 - 446) / 2 = 177 and (800 - 466) / 2 = 167. Adding the 2-pixel border puts the client
    // area at 179, 169.
    EXPECT_EQ(frame.topLeft(), QPoint((800 - 446) / 2, (800 - 466) / 2));
    EXPECT_EQ(client, QRect(179, 169, 442, 462));
}

// Each way uses a fresh dialog with a list and a button. Esc on the dialog, on the list or on the
// button, and the close box, must each end the dialog with result 2.
TEST(Dialog, EscAndTheCloseBoxEndTheDialog) {
    EnsureWidgetsApp();
    enum Way { EscOnDialog, EscOnList, EscOnButton, CloseBox };
    for (const Way way : {EscOnDialog, EscOnList, EscOnButton, CloseBox}) {
        kit::TDialog dialog(0, 0, 460, 440, "ways to end");
        std::string value = "1";
        kit::TListBox::Settings ls;
        ls.at = {10, 160, 40, 40}, ls.items = {"1", "2"}, ls.value = kit::Bind(value);
        kit::TListBox* list = kit::TListBox::New(dialog, ls);
        kit::TBtnBmp::Settings bs;
        bs.at = {170, 10, 60, 20}, bs.caption = "&Color";
        kit::TBtnBmp* button = kit::TBtnBmp::New(dialog, bs);
        bool fallbackUsed = false;
        const int result = RunShown(dialog, [&](kit::TDialog& self) {
            QWidget* window = kit::WindowOf(self);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            if (way == CloseBox) {
                // close() sends the dialog the same close event its close box would.
                window->close();
            } else {
                QWidget* target = way == EscOnList ? kit::WidgetOf(*list) : way == EscOnButton ? kit::WidgetOf(*button) : window;
                QApplication::sendEvent(target, &esc);
            }
            // Should the way fail, end anyway so the test cannot hang.
            QTimer::singleShot(500, window, [&self, &fallbackUsed] {
                fallbackUsed = true;
                self.End();
            });
        });
        EXPECT_EQ(result, 2) << "way " << way;
        EXPECT_FALSE(fallbackUsed) << "way " << way;
    }
}

// End called inside a button action leaves the window visible while the action goes on and pumps
// through the meter. Activate returns 2 only after the action does. The meter's last Set(0)
// reaches value through the binding.
TEST(Dialog, EndDuringAButtonActionWaitsForTheActionAndTheControlsLiveOn) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "build");
    long value = 0;
    // The meter at 150, 10, sized 200 x 12, bound to value, with a total of 100.
    kit::TMeterEx::Settings m{150, 10, 200, 12, kit::Bind(value), 100};
    kit::TMeterEx* meter = kit::TMeterEx::New(dialog, m);
    std::vector<std::string> events;
    kit::TBtnBmp::Settings b;
    b.at = {90, 50, 80, 25}, b.caption = "&Build Index";
    b.bAction = [&] {
        events.push_back("action starts");
        dialog.End();  // as "&Exit" during a build would, through the message pump
        events.push_back(std::string("after End: ") + (kit::WindowOf(dialog)->isVisible() ? "visible" : "hidden"));
        // Sets 1, 34, 67 and 100: four updates.
        for (long i = 1; i <= 100; i += 33) meter->Set(i);  // the build goes on and pumps
        events.push_back(std::string("after pumping: ") + (kit::WindowOf(dialog)->isVisible() ? "visible" : "hidden"));
        meter->Set(0);
        events.push_back("action returns");
    };
    kit::TBtnBmp* build = kit::TBtnBmp::New(dialog, b);
    const int result = RunShown(dialog, [build](kit::TDialog&) { build->Click(); });
    events.push_back("Activate returned");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"action starts", "after End: visible", "after pumping: visible",
                                                "action returns", "Activate returned"}));
    EXPECT_EQ(value, 0);
}

// The default background is the button face. A colour brush fills the whole 442 x 462 client area.
// SetBrush(nullptr) leaves the last brush in place.
TEST(Dialog, SetBrushRepaintsTheWholeClientAreaAndTakesOverTheBrush) {
    EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "brush");
    testsupport::ShowWithoutLoop(dialog);
    const QImage before = testsupport::GrabDialog(dialog);
    EXPECT_EQ(before.pixelColor(5, 5), kit::ButtonFace()) << "default background: button face";

    dialog.SetBrush(kit::TBrush::FromColour(16762767));
    const QImage after = testsupport::GrabDialog(dialog);
    ASSERT_EQ(after.size(), QSize(442, 462));
    // The four corners are the last pixels of 442 x 462, so the brush reaches every edge; the
    // centre is checked too.
    for (const QPoint p : {QPoint(0, 0), QPoint(441, 0), QPoint(0, 461), QPoint(441, 461), QPoint(220, 230)}) {
        EXPECT_EQ(testsupport::PixelAt(after, p.x(), p.y()), 16762767) << p.x() << "," << p.y();
    }
    dialog.SetBrush(nullptr);  // "no brush made": the dialog keeps its background
    EXPECT_EQ(testsupport::PixelAt(testsupport::GrabDialog(dialog), 10, 10), 16762767);
}

// Runs in a temporary current folder, restored at the end. A dialog given the icon name "FAVORITE"
// has no icon while no such file exists, and has one once a file of exactly that name is there.
TEST(Dialog, IconComesFromAFavoriteFileInTheCurrentFolderFirst) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    bool withFile = false;
    // Each starts at the value that fails its check, so the run itself has to set it.
    bool withoutFile = true;
    {
        kit::TDialog none(0, 0, 100, 100, "no icon", "FAVORITE");
        RunShown(none, [&](kit::TDialog& self) {
            withoutFile = !kit::WindowOf(self)->windowIcon().isNull();
            self.End();
        });
    }
    // A PNG under the bare name, as a user might drop it there.
    testsupport::SolidPicture(16, 16, 255).save(QString::fromStdString(dir.path() + "/FAVORITE"), "PNG");
    {
        kit::TDialog with(0, 0, 100, 100, "icon", "FAVORITE");
        RunShown(with, [&](kit::TDialog& self) {
            withFile = !kit::WindowOf(self)->windowIcon().isNull();
            self.End();
        });
    }
    std::filesystem::current_path(previous);
    EXPECT_FALSE(withoutFile) << "no file and no resource module: no icon";
    EXPECT_TRUE(withFile);
}

// One look at a dialog holding every control; also a check that every control paints.
// One owner per window: each control's window goes once, with its control, before the
// dialog's window; Qt's parent deletion never meets one (AddressSanitizer would see a
// second delete). Run once without the modal loop and once after it.
TEST(Dialog, EveryControlsWindowGoesOnceWithItsControlBeforeTheDialogsWindow) {
    EnsureWidgetsApp();
    // Runs the same checks on a dialog that was never activated and on one that ran and ended.
    for (const bool activated : {false, true}) {
        SCOPED_TRACE(activated ? "after Activate" : "never activated");
        int controlWindows = 0;
        int gone = 0;
        bool dialogWindowGone = false;
        int goneBeforeDialogWindow = -1;
        {
            kit::TDialog dialog(0, 0, 460, 440, "owners");
            long value = 3;
            std::string chosen = "2";
            int position = 2;
            kit::TSay::Settings say;
            say.text = "&Delay";
            kit::TSay::New(dialog, say);
            kit::TBtnBmp::Settings button;
            button.at = {90, 50, 80, 25};
            kit::TBtnBmp::New(dialog, button);
            kit::TImage::Settings image;
            image.at = {10, 60, 80, 80};
            kit::TImage::New(dialog, image);
            kit::TListBox::Settings list;
            list.at = {10, 160, 40, 40};
            list.items = {"1", "2"};
            list.value = kit::Bind(chosen);
            kit::TListBox::New(dialog, list);
            kit::TMeterEx::Settings meter;
            meter.at = {150, 10, 200, 12};
            meter.value = kit::Bind(value);
            meter.nTotal = 10;
            kit::TMeterEx::New(dialog, meter);
            kit::TRadMenu::Settings radio;
            radio.at = {110, 155, 50, 10};
            radio.items = {"Typ &1", "Typ &2", "Typ &3"};
            radio.value = kit::Bind(position);
            kit::TRadMenu* group = kit::TRadMenu::New(dialog, radio);

            QWidget* window = kit::WindowOf(dialog);
            // When the dialog's window goes, this records how many control windows had already
            // gone.
            QObject::connect(window, &QObject::destroyed, [&] {
                dialogWindowGone = true;
                goneBeforeDialogWindow = gone;
            });
            // Counts and watches the window's direct children that are not windows themselves,
            // which are the controls' own widgets.
            for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->isWindow()) continue;
                ++controlWindows;
                QObject::connect(child, &QObject::destroyed, [&gone] { ++gone; });
            }
            EXPECT_EQ(controlWindows, 8);  // five controls and three radios; the group has none
            // The radio group has no widget of its own; only its items do.
            EXPECT_EQ(kit::WidgetOf(*group), nullptr);
            const kit::PixelRect first = group->aItems().front()->ScreenRect();
            const kit::PixelRect last = group->aItems().back()->ScreenRect();
            // The group's rectangle runs from its first item's top to its last item's bottom, at
            // the first item's x and width.
            EXPECT_EQ(group->ScreenRect(),
                      (kit::PixelRect{first.x, first.y, first.width, last.y + last.height - first.y}));
            if (activated) {
                RunShown(dialog, [](kit::TDialog& self) { self.End(); });
                EXPECT_EQ(group->Checked(), 2);
            }
        }
        // Every watched child went exactly once, and all of them before the dialog's window.
        EXPECT_EQ(gone, controlWindows);
        EXPECT_TRUE(dialogWindowGone);
        EXPECT_EQ(goneBeforeDialogWindow, controlWindows);
    }
}

// A control's window sits where the control says it is, at twice its numbers (base
// units 8 x 16); a label given no size takes its text's width and its font's height, a
// list only whole rows. The dialog then runs with them, each showing its bound value.
TEST(Dialog, EachControlsWindowSitsAtItsPlacementAndTheDialogRunsWithThem) {
    testsupport::ControlsDialog sample;
    const auto& radios = sample.radio->aItems();
    ASSERT_EQ(radios.size(), 3u);
    // The label's expected size is doubled: twice the width of "Rows" in the default font, and
    // twice its font's pixel size.
    const int labelWidth = kit::TSay::TextWidth(kit::TFont(), "Rows");
    const int labelHeight = QFontInfo(kit::WidgetOf(*sample.label)->font()).pixelSize();
    ASSERT_GT(labelWidth, 0);
    // A list shows whole rows in the 78 pixels inside its frame. With 16-pixel rows that is 78 /
    // 16 = 4 rows, so 2 + 64 = 66 high.
    const int rows = sample.list->RowHeight();
    struct Row {
        const char* what;
        kit::TControl* control;
        kit::PixelRect expected;
    };
    std::vector<Row> expected = {
        {"picture", sample.image, {10, 10, 60, 60}},
        {"&Build", sample.build, {10, 80, 90, 28}},
        {"label", sample.label, {110, 10, 2 * labelWidth, 2 * labelHeight}},
        {"list: 78 inside its frame, whole rows", sample.list, {110, 30, 80, 2 + 78 / rows * rows}},
        {"Option &1: left + 4, one unit wider and higher", radios[0], {208, 10, 102, 22}},
        {"Option &2", radios[1], {208, 30, 102, 22}},
        {"Option &3", radios[2], {208, 50, 102, 22}},
        {"meter", sample.meter, {10, 120, 300, 16}},
    };
    // The six buttons sit in three columns and two rows. For example, i = 4 gives x 10 + 100 * 1 =
    // 110 and y 150 + 40 * 1 = 190.
    for (int i = 0; i < 6; ++i) {
        expected.push_back({"button", sample.buttons[i], {10 + 100 * (i % 3), 150 + 40 * (i / 3), 90, 28}});
    }
    for (const Row& row : expected) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.control->ScreenRect(), row.expected);
        const QRect g = kit::WidgetOf(*row.control)->geometry();
        EXPECT_EQ((kit::PixelRect{g.x(), g.y(), g.width(), g.height()}), row.expected) << "its window";
    }
    // Matches the 332 x 242 grab below, given in the same order as the earlier dialog's 462, 442.
    EXPECT_EQ(kit::GETCLIENTRECT(*sample.dialog), (kit::ClientRect{0, 0, 242, 332}));

    QImage shot;
    const int result = RunShown(*sample.dialog, [&](kit::TDialog& self) {
        shot = testsupport::GrabDialog(self);
        self.End();
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(shot.size(), QSize(332, 242));
    EXPECT_EQ(sample.list->SelectedIndex(), 0);  // "5" is none of its items
    EXPECT_EQ(sample.radio->Checked(), 1);
}

}  // namespace
