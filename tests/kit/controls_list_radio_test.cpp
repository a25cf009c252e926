// TListBox and TRadMenu: the first selection, user changes through the binding, the
// rows the kit draws, and the radio group's change rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>

#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

using testsupport::EnsureWidgetsApp;

// Owns the bound text, counts bChange calls and keeps the value seen at each call. value is
// declared before dialog, so it is destroyed after the dialog that binds it.
struct ListFixture {
    std::string value;
    int changes = 0;
    std::string valueAtChange;
    kit::TDialog dialog{0, 0, 460, 440, "lists"};
    kit::TListBox* list = nullptr;

    // Builds a 40 x 40 list at top 10, left 160, bound to value. Bitmap files for the rows are
    // optional.
    ListFixture(std::vector<std::string> items, std::string start, std::vector<std::string> bitmaps = {})
        : value(std::move(start)) {
        kit::TListBox::Settings s;
        s.at = {10, 160, 40, 40};
        s.items = std::move(items);
        s.value = kit::Bind(value);
        // Reads value at the moment of the callback. Tests use this to check that the text was
        // stored before bChange ran.
        s.bChange = [this] {
            ++changes;
            valueAtChange = value;
        };
        s.font = kit::TFont::New("Arial", 0, -18, false, true);
        s.bitmapFiles = std::move(bitmaps);
        list = kit::TListBox::New(dialog, s);
    }

    void Run(const std::function<void()>& body) { testsupport::RunThenEnd(dialog, body); }
};

// The first selection is the item matching the bound text, compared with blanks trimmed and case
// ignored. With no match, or an empty text, it is row 0. Either way the bound text stays as given
// and bChange is not called.
TEST(ControlsList, FirstSelectionMatchesTheBoundTextElseTheFirstItemWithoutCallingBack) {
    EnsureWidgetsApp();
    struct Case {
        const char* what;
        std::vector<std::string> items;
        std::string bound;
        int selected;
    };
    const std::vector<std::string> delays{"1", "50", "100", "150", "200"};
    const Case cases[] = {
        {"\"100\" found", delays, "100", 2},
        {"\"5\" not found", {"1", "10", "20", "30", "40"}, "5", 0},
        {"blanks trimmed", delays, "  150 ", 3},
        {"case ignored", {"Fast", "Slow"}, "SLOW", 1},
        {"empty text", delays, "", 0},
    };
    for (const Case& c : cases) {
        ListFixture f(c.items, c.bound);
        // -2 tells "body never ran" apart from any index the list could report.
        int selectedWhileShown = -2;
        f.Run([&] { selectedWhileShown = f.list->SelectedIndex(); });
        EXPECT_EQ(selectedWhileShown, c.selected) << c.what;
        EXPECT_EQ(f.value, c.bound) << c.what << ": the bound value is left as it was";
        EXPECT_EQ(f.changes, 0) << c.what;
    }
}

TEST(ControlsList, AUserSelectionStoresTheTextThenCallsBack) {
    EnsureWidgetsApp();
    ListFixture f({"1", "10", "20", "30", "40"}, "5");
    f.Run([&] {
        // Select counts as a user change here: one callback, with "10" already stored.
        f.list->Select(1);
        EXPECT_EQ(f.changes, 1);
        EXPECT_EQ(f.valueAtChange, "10") << "the value is stored before bChange runs";
        // Keys move the selection as well.
        auto* widget = static_cast<QListWidget*>(kit::WidgetOf(*f.list));
        widget->setFocus();
        // Down from row 1 moves to row 2 ("20") and calls back once.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(widget, &down);
        EXPECT_EQ(f.changes, 2);
        EXPECT_EQ(f.value, "20");
        // A programmatic Select of the row already selected does nothing. A click on it does, as
        // the next test shows.
        f.list->Select(2);  // already selected: no change
        EXPECT_EQ(f.changes, 2);
    });
}

// The list starts on row 0 only because "5" matched nothing. A click on row 0 must still store "1"
// and call back. Each later click calls back exactly once, even on the row already selected.
TEST(ControlsList, AClickOnTheItemAlreadySelectedIsAUserSelectionToo) {
    EnsureWidgetsApp();
    // The Steps list starts on "1" while its bound text is "5": clicking "1" must take it.
    ListFixture f({"1", "10", "20", "30", "40"}, "5");
    f.Run([&] {
        auto* widget = static_cast<QListWidget*>(kit::WidgetOf(*f.list));
        ASSERT_EQ(f.list->SelectedIndex(), 0);
        // Press and release at the centre of the item's rectangle, sent to the viewport, which is
        // the widget that receives a list's mouse events.
        auto click = [&](int row) {
            const QPoint at = widget->visualItemRect(widget->item(row)).center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(at), widget->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(widget->viewport(), &event);
            }
        };
        click(0);
        EXPECT_EQ(f.changes, 1);
        EXPECT_EQ(f.valueAtChange, "1");
        click(1);  // another item: one call, not two
        EXPECT_EQ(f.changes, 2);
        EXPECT_EQ(f.valueAtChange, "10");
        click(1);
        EXPECT_EQ(f.changes, 3);
        EXPECT_EQ(f.value, "10");
    });
}

// With bitmaps, the row height is the first bitmap's height: 17 for these 14 x 17 pictures. The
// selected row shows bitmap 3 at its left. Without a readable first bitmap, rows still get a
// usable height.
TEST(ControlsList, RowsWithBitmapsAreAsHighAsTheFirstAndStayUsableWithout) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    std::vector<std::string> files;
    for (int i = 1; i <= 5; ++i) {
        files.push_back(dir.Save("Col_" + std::to_string(i) + ".bmp",
                                 testsupport::SolidPicture(14, 17, kit::RGB(40 * i, 0, 200))));
    }
    {
        ListFixture f({"1", "50", "100", "150", "200"}, "100", files);
        EXPECT_EQ(f.list->RowHeight(), 17);
        int rowTop = -1;
        QImage shot;
        f.Run([&] {
            auto* widget = static_cast<QListWidget*>(kit::WidgetOf(*f.list));
            rowTop = widget->visualItemRect(widget->item(2)).top();
            shot = kit::WidgetOf(*f.list)->grab().toImage();
        });
        ASSERT_GE(rowTop, 0);
        // Bitmap 3 at the left edge of the selected row (inside the 1-pixel frame).
        EXPECT_EQ(kit::FromQColor(shot.pixelColor(1 + 3, 1 + rowTop + 8)), kit::RGB(120, 0, 200));
    }
    {
        std::vector<std::string> missing = files;
        // The first file is replaced by a path that does not exist.
        missing[0] = dir.path() + "/gone.bmp";
        ListFixture f({"1", "50", "100", "150", "200"}, "100", missing);
        EXPECT_GT(f.list->RowHeight(), 10) << "rows stay usable without the first bitmap";
    }
}

// The colours down one pixel column of an image, run-length coded.
std::vector<std::pair<kit::Colour, int>> ColumnRuns(const QImage& image, int x) {
    std::vector<std::pair<kit::Colour, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        const kit::Colour c = kit::FromQColor(image.pixelColor(x, y));
        if (!runs.empty() && runs.back().first == c) {
            ++runs.back().second;
        } else {
            runs.emplace_back(c, 1);
        }
    }
    return runs;
}

// A 16-pixel-row list with five bitmaps must show only whole rows: rows 1-4 at the start, and rows
// 2-5 after the last item is chosen, with the 1-pixel frame above and below.
TEST(ControlsList, ShowsWholeRowsOnlyBeforeAndAfterChoosingTheLastItem) {
    EnsureWidgetsApp();
    testsupport::WidgetsTempDir dir;
    std::vector<std::string> files;
    std::vector<kit::Colour> colours;
    for (int i = 1; i <= 5; ++i) {
        // Five distinct colours: red goes 40..200 while green goes 210..50.
        colours.push_back(kit::RGB(40 * i, 250 - 40 * i, 90));
        files.push_back(dir.Save("Col_" + std::to_string(i) + ".bmp", testsupport::SolidPicture(16, 16, colours.back())));
    }
    // Placed at top 10, left 160, size 40 x 40. On screen that is x 320, y 20, width 80, each
    // number doubled.
    ListFixture f({"1", "10", "20", "30", "40"}, "5", files);
    QImage before;
    QImage after;
    f.Run([&] {
        before = kit::WidgetOf(*f.list)->grab().toImage();
        // Picks the last row. PumpFor gives the scroll and repaint time to finish before the
        // second grab.
        f.list->Select(4);  // "40", the last row
        testsupport::PumpFor(10);
        after = kit::WidgetOf(*f.list)->grab().toImage();
    });
    // 80 given: 78 inside the frame holds four 16-pixel rows, so the list is 66 high.
    EXPECT_EQ(f.list->ScreenRect(), (kit::PixelRect{320, 20, 80, 66}));
    ASSERT_EQ(before.height(), 66);
    const kit::Colour frame = kit::FromQColor(before.pixelColor(0, 0));
    // Expected runs: a frame pixel, four 16-pixel rows starting at first, and a frame pixel, which
    // adds up to 1 + 64 + 1 = 66.
    auto rows = [&](int first) {
        std::vector<std::pair<kit::Colour, int>> want{{frame, 1}};
        for (int i = first; i < first + 4; ++i) want.emplace_back(colours[i], 16);
        want.emplace_back(frame, 1);
        return want;
    };
    // Down the bitmaps' column: whole rows 1-4, then whole rows 2-5, no part-row, no gap.
    EXPECT_EQ(ColumnRuns(before, 1 + 3), rows(0));
    EXPECT_EQ(ColumnRuns(after, 1 + 3), rows(1));
    EXPECT_EQ(f.valueAtChange, "40");
}

// position is the bound, 1-based radio value and is declared before the dialog. seen records
// position at each bChange.
struct RadioFixture {
    int position;
    std::vector<int> seen;
    kit::TDialog dialog{0, 0, 460, 440, "radios"};
    kit::TRadMenu* menu = nullptr;

    explicit RadioFixture(int start) : position(start) {
        kit::TRadMenu::Settings s;
        s.at = {110, 155, 50, 10};
        s.items = {"Typ &1", "Typ &2", "Typ &3"};
        s.value = kit::Bind(position);
        s.helpIds = {100, 101, 102};
        s.bChange = [this] { seen.push_back(position); };
        menu = kit::TRadMenu::New(dialog, s);
    }
    void Run(const std::function<void()>& body) { testsupport::RunThenEnd(dialog, body); }
};

// The kit's first check at position 1 calls nothing back. Select(2), Select(2), Select(3),
// Select(1) give seen {2, 3, 1}, because the repeated 2 is not a change.
TEST(ControlsRadio, ChecksTheBoundItemAndCallsBackOnlyOnARealChange) {
    EnsureWidgetsApp();
    RadioFixture f(1);
    const auto& items = f.menu->aItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->HelpId(), 101);
    EXPECT_EQ(items[2]->Text(), "Typ &3");
    f.Run([&] {
        EXPECT_TRUE(items[0]->IsChecked());
        EXPECT_TRUE(f.seen.empty()) << "the first check is the kit's, not the user's";
        f.menu->Select(2);
        f.menu->Select(2);  // the checked item again: nothing
        f.menu->Select(3);
        f.menu->Select(1);
        EXPECT_FALSE(items[2]->IsChecked());
        EXPECT_TRUE(items[0]->IsChecked());
    });
    EXPECT_EQ(f.seen, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(f.position, 1);
}

TEST(ControlsRadio, ArrowKeysMoveTheCheckInsideTheGroupAndClicksOnTheCheckedItemDoNothing) {
    EnsureWidgetsApp();
    RadioFixture f(2);
    f.Run([&] {
        QWidget* second = kit::WidgetOf(*f.menu->aItems()[1]);
        EXPECT_TRUE(f.menu->aItems()[1]->IsChecked());
        QApplication::setActiveWindow(kit::WindowOf(f.dialog));  // keys go to the active window
        second->setFocus();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // Down from checked item 2 moves the check to item 3 and calls back once.
        QApplication::sendEvent(second, &down);
        EXPECT_EQ(f.menu->Checked(), 3);
        // A click on item 3, which is already checked, adds no callback, so seen stays {3}.
        static_cast<QAbstractButton*>(kit::WidgetOf(*f.menu->aItems()[2]))->click();
    });
    EXPECT_EQ(f.seen, (std::vector<int>{3}));
    EXPECT_EQ(f.position, 3);
}

}  // namespace

namespace {

// Items are 102 x 22 on screen. The points are the middle of the far right edge and the
// bottom-right corner pixel. Each item is clicked twice, and only the first click changes the
// check.
TEST(ControlsRadio, AClickAnywhereInAnItemsAreaChecksIt) {
    EnsureWidgetsApp();
    RadioFixture f(1);
    std::vector<int> checked;
    f.Run([&] {
        for (int i : {2, 3, 1}) {
            QWidget* item = kit::WidgetOf(*f.menu->aItems()[i - 1]);
            ASSERT_EQ(item->size(), QSize(102, 22));
            // The far right of the area, well past the mark and the text; then its corner.
            for (const QPoint at : {QPoint(100, 11), QPoint(101, 21)}) {
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent event(type, QPointF(at), item->mapToGlobal(QPointF(at)), Qt::LeftButton,
                                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                      Qt::NoModifier);
                    QApplication::sendEvent(item, &event);
                }
            }
            // Recorded after both clicks on the item, so it shows where the check ended for that
            // item.
            checked.push_back(f.menu->Checked());
        }
    });
    EXPECT_EQ(checked, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(f.seen, (std::vector<int>{2, 3, 1})) << "one change each, the second click being on the checked item";
}

}  // namespace
