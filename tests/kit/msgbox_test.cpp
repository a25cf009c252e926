// The message boxes as a user sees them: title, text, icon, buttons, and the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "kit/error_dialog.h"
#include "kit/msgbox.h"
#include "kit/rt_application.h"
#include "tests/support/kit_boxes.h"

namespace {
using testsupport::BoxAnswerer;
using Buttons = std::vector<std::string>;

// Shows a box through `show` and returns where its whole window (frame included) is
// once it is on screen; then closes it.
QRect FrameAsItOpens(const std::function<void()>& show) {
    // show() blocks in the box's modal loop, so the box is measured from this timer, which fires
    // inside that loop every 5 ms. Only the first visible frame is kept, because frame is null
    // until then. The box is then closed so that show() returns. If no box ever shows, the frame
    // stays null.
    QRect frame;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !frame.isNull()) return;
        frame = box->frameGeometry();
        box->close();
    });
    timer.start();
    show();
    return frame;
}

TEST(MsgBox, YesNoAsksWithQuestionIconAndReportsTheAnswer) {
    struct Case {
        std::string answer;
        bool expected;
    };
    // The escape answer counts as No: MSGYESNO gives true only for Yes.
    for (const Case& c : {Case{"&Yes", true}, Case{"&No", false}, Case{BoxAnswerer::kEscape, false}}) {
        SCOPED_TRACE(c.answer);
        BoxAnswerer answerer({c.answer});
        // The text keeps its \r\n as given; the box's text is compared byte for byte.
        EXPECT_EQ(kit::MSGYESNO("Try again?\r\nCUST.DBF", "Network Error !"), c.expected);
        ASSERT_EQ(answerer.seen().size(), 1u);
        const auto& box = answerer.seen()[0];
        EXPECT_EQ(box.title, "Network Error !");
        EXPECT_EQ(box.text, "Try again?\r\nCUST.DBF");
        EXPECT_EQ(box.icon, "question");
        // The two buttons are looked up with find, so their order is left open.
        EXPECT_EQ(box.buttons.size(), 2u);
        EXPECT_NE(std::find(box.buttons.begin(), box.buttons.end(), "&Yes"), box.buttons.end());
        EXPECT_NE(std::find(box.buttons.begin(), box.buttons.end(), "&No"), box.buttons.end());
    }
}

TEST(MsgBox, YesIsTheDefaultButton) {
    // Enter on a fresh box answers Yes.
    bool pressedEnter = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The guard makes only the first tick act. Ticks after the click find either no box or the
        // same box on its way out.
        if (!box || pressedEnter) return;
        pressedEnter = true;
        // An ASSERT inside the lambda only leaves the lambda, not the test.
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text().toStdString(), "&Yes");
        // Clicking the default button does what Enter would do on a fresh box.
        box->defaultButton()->click();
    });
    kit::rt::EnsureApplication();
    timer.start();
    EXPECT_TRUE(kit::MSGYESNO("Go on?", "Question"));
}

TEST(MsgBox, WarningsShowTheirTitleTextAndOneOkButton) {
    // One answer for each of the three boxes, used in the order they open.
    BoxAnswerer answerer({"OK", "OK", "OK"});
    kit::NMSGBOX("File not found: /X/CUST.dbf", "Attention !");
    kit::MSGALERT("Error code: 0 loading Vorbtn.DLL");
    kit::MSGALERT("Disk full", "ATTENTION");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Attention !", "File not found: /X/CUST.dbf"},
        {"Alert", "Error code: 0 loading Vorbtn.DLL"},
        {"ATTENTION", "Disk full"}};
    ASSERT_EQ(answerer.seen().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(answerer.seen()[i].title, expected[i].first);
        EXPECT_EQ(answerer.seen()[i].text, expected[i].second);
        EXPECT_EQ(answerer.seen()[i].icon, "warning");
        EXPECT_EQ(answerer.seen()[i].buttons, Buttons{"OK"});
    }
}

TEST(MsgBox, IsOwnedByTheActiveWindow) {
    kit::rt::EnsureApplication();
    QWidget window;
    window.setWindowTitle("Main");
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    // The box takes its parent from the active window, so this window is made active by hand.
    QApplication::setActiveWindow(&window);
    QWidget* owner = nullptr;
    // Fires inside the box's own loop, once the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        // Runs inside the box's loop: check the owner, then answer.
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        box->close();
    });
    kit::NMSGBOX("text", "Attention !");
    EXPECT_EQ(owner, &window);
}

// Expected top left is area.topLeft() + ((area.width() - frame.width()) / 2, (area.height() -
// frame.height()) / 2). The integer division drops a half pixel, for example (401 - 200) / 2 =
// 100.
TEST(MsgBox, BoxesAndTheErrorDialogOpenCentredOverTheActiveWindowOrElseOnTheScreen) {
    kit::rt::EnsureApplication();
    const std::vector<std::pair<std::string, std::function<void()>>> boxes = {
        {"MSGYESNO", [] { kit::MSGYESNO("Try again?\r\nCUST.DBF", "Network Error !"); }},
        {"NMSGBOX", [] { kit::NMSGBOX("File not found: /X/CUST.dbf", "Attention !"); }},
        {"MSGALERT", [] { kit::MSGALERT("Error code: 0 loading Vorbtn.DLL"); }},
        {"error dialog",
         [] {
             kit::ShowErrorDialog("Error", "Alias does not exist\nDBSELECTAREA CUST\n\nCalled from:\n  MAIN",
                                  true, true);
         }},
    };
    for (const bool overAWindow : {true, false}) {
        // A window away from the screen's centre, so that the two places differ.
        std::unique_ptr<QWidget> window;
        if (overAWindow) {
            window = std::make_unique<QWidget>();
            window->setGeometry(60, 90, 401, 301);
            window->show();
        }
        // Over a window the box is centred on the window's frame. Without one it is centred on the
        // primary screen's available area.
        const QRect area =
            overAWindow ? window->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
        for (const auto& [name, show] : boxes) {
            SCOPED_TRACE(name + (overAWindow ? " over a window" : " with no window"));
            QApplication::setActiveWindow(window.get());  // none without one
            const QRect frame = FrameAsItOpens(show);
            // A null frame means no message box was ever seen visible.
            ASSERT_FALSE(frame.isNull());
            EXPECT_EQ(frame.topLeft(), area.topLeft() + QPoint((area.width() - frame.width()) / 2,
                                                               (area.height() - frame.height()) / 2))
                << "box " << frame.width() << " x " << frame.height();
        }
    }
}

}  // namespace
