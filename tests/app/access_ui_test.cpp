// The program's answers to shared access: each call of KitAccessUi shows its kit box,
// and the wait fills its dialog and holds for the seconds on the clock it was given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "access/net_access.h"
#include "app/access_ui.h"
#include "kit/meter.h"
#include "kit/msgmeter.h"
#include "kit/runtime.h"
#include "kit/say.h"
#include "tests/support/app_harness.h"
#include "tests/support/kit_boxes.h"

namespace {

const std::string kWaitTitle = "Please, wait";

// A time of day that advances by `step` at every reading.
struct SteppingClock {
    double now;
    double step;
    std::vector<double> readings;
    double operator()() {
        readings.push_back(now);
        now += step;
        return readings.back();
    }
};

// Records the title of every modal window when it is shown (the wait dialog closes
// itself, so the box answerer does not see it).
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    std::vector<std::string> titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal()) titles.push_back(w->windowTitle().toStdString());
        }
        return false;
    }
};

TEST(KitAccessUi, QuestionsAndWarningsAreTheKitsBoxes) {
    app_test::EnsureApplication();
    app::KitAccessUi ui;
    testsupport::BoxAnswerer answerer({"&Yes", "&No", "OK"});

    EXPECT_TRUE(ui.AskYesNo("Try again ?", "Network Error !"));
    EXPECT_FALSE(ui.AskYesNo("Once more ?", "Network Error !"));
    ui.Warn("Files are not saved !!!", "Attention !");

    ASSERT_EQ(answerer.seen().size(), 3u);
    EXPECT_EQ(answerer.seen()[0].title, "Network Error !");
    EXPECT_EQ(answerer.seen()[0].text, "Try again ?");
    EXPECT_EQ(answerer.seen()[0].icon, "question");
    EXPECT_EQ(answerer.seen()[0].buttons, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(answerer.seen()[1].text, "Once more ?");
    EXPECT_EQ(answerer.seen()[2].title, "Attention !");
    EXPECT_EQ(answerer.seen()[2].text, "Files are not saved !!!");
    EXPECT_EQ(answerer.seen()[2].icon, "warning");
    EXPECT_EQ(answerer.seen()[2].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(ui.UserName(), kit::WNETGETUSER());
}

TEST(ShowWait, FillsTheDialogThenHoldsForTheSeconds) {
    testsupport::BoxAnswerer answerer({}, {kWaitTitle});
    std::string firstText, lastText;
    long total = 0, value = 0;
    SteppingClock clock{500, 0.5, {}};
    kit::MSGMETER(
        [&](kit::TMeterEx& meter, kit::TSay& text) {
            firstText = text.Text();
            app::SHOW_WAIT(3, 2, 1, meter, text, std::ref(clock));
            lastText = text.Text();
            total = meter.nTotal();
            value = meter.Value();
        },
        "rest trials : 2. trial...");
    EXPECT_EQ(firstText, "rest trials : 2. trial...");
    EXPECT_EQ(lastText, "rest of trials : 2");
    EXPECT_EQ(total, 3);
    EXPECT_EQ(value, 2) << "the bar stands at two thirds";
    EXPECT_DOUBLE_EQ(clock.readings.back(), 501.0);
}

// The wait shows its dialog once, whatever the seconds, and holds exactly until the
// clock has moved on by them: the first reading after the time is up ends it.
TEST(NetWait, ShowsItsDialogOnceAndHoldsForTheSecondsOnItsClock) {
    struct Case {
        double seconds;
        size_t readings;  // 0 when the count is not fixed
    };
    for (Case c : {Case{0.3, 0}, Case{0.0, 2}, Case{-2.0, 2}}) {
        SCOPED_TRACE(c.seconds);
        app_test::EnsureApplication();
        testsupport::BoxAnswerer answerer({}, {kWaitTitle});
        ShownWindows shown;
        SteppingClock clock{500, 0.125, {}};
        app::KitAccessUi ui(std::ref(clock));

        netaccess::NET_WAIT(ui, 3, 2, c.seconds);

        EXPECT_EQ(shown.titles, std::vector<std::string>{kWaitTitle});
        ASSERT_FALSE(clock.readings.empty());
        const double start = clock.readings.front();
        if (c.readings > 0) {
            EXPECT_EQ(clock.readings.size(), c.readings) << "one reading to start, one to see it is over";
        } else {
            EXPECT_GE(clock.readings.back(), start + c.seconds);
            EXPECT_LT(clock.readings.back(), start + c.seconds + clock.step);
        }
    }
}

}  // namespace
