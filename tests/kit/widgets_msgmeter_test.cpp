// MSGMETER: the wait dialog's callback, meter, text and "&Cancel".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include "kit/error_handler.h"
#include "kit/msgmeter.h"
#include "kit/runtime.h"
#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

TEST(WidgetsMsgMeter, CallsBackOnceAfterThePaintWithMeterAndTextThenCloses) {
    testsupport::EnsureWidgetsApp();
    int calls = 0;
    bool shown = false;
    bool modal = false;
    std::string title;
    long totalAtEntry = -1;
    // MSGMETER shows the modal wait dialog and calls the callback once while it is on screen. It
    // closes the dialog when the callback returns, and its result is false unless Cancel was
    // pressed.
    const bool cancelled = kit::MSGMETER(
        [&](kit::TMeterEx& meter, kit::TSay& text) {
            ++calls;
            QWidget* window = QApplication::activeModalWidget();
            shown = window && window->isVisible();
            title = window ? window->windowTitle().toStdString() : "";
            modal = kit::InKitDialog();
            totalAtEntry = meter.nTotal();
            EXPECT_EQ(text.Text(), "rest trials : 2. trial...");
            // Set holds the value between 0 and nTotal.
            meter.Set(15);
            EXPECT_EQ(meter.Value(), 10);
            meter.Set(-1);
            EXPECT_EQ(meter.Value(), 0);
            // A new total of 3 takes effect at once: 2 is kept as given.
            meter.SetTotal(3);
            meter.Set(2);
            EXPECT_EQ(meter.Value(), 2);
            text.SetText("rest of trials : 2");
            EXPECT_EQ(text.Text(), "rest of trials : 2");
            // Pumping messages from inside the callback is allowed and reports no quit.
            EXPECT_TRUE(kit::SYSREFRESH());
        },
        "rest trials : 2. trial...");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, "Please, wait");
    EXPECT_EQ(totalAtEntry, 10);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "closed when the callback returned";
}

TEST(WidgetsMsgMeter, CancelOnlyRaisesTheFlagAndTheDialogStaysUntilTheCallbackReturns) {
    testsupport::EnsureWidgetsApp();
    bool stillShown = false;
    bool flagSeen = false;
    const bool cancelled = kit::MSGMETER(
        [&](kit::TMeterEx&, kit::TSay&) {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            QPushButton* cancel = nullptr;
            for (auto* button : window->findChildren<QPushButton*>()) {
                if (button->text() == "&Cancel") cancel = button;
            }
            ASSERT_NE(cancel, nullptr);
            EXPECT_FALSE(kit::MeterCancelled());
            // The click only sets the cancel flag. The dialog stays open, and the callback keeps
            // running to its end.
            cancel->click();
            kit::SYSREFRESH();
            flagSeen = kit::MeterCancelled();
            stillShown = window->isVisible();
        },
        "waiting", "Custom");
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(flagSeen);
    EXPECT_TRUE(stillShown);
    // Once MSGMETER returns, the flag reads false again.
    EXPECT_FALSE(kit::MeterCancelled()) << "the flag belongs to the running wait dialog";
}

}  // namespace
