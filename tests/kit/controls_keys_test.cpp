// The dialog's access keys: Alt+letter from anywhere, the letter alone where the focus
// takes no typed text, one press per key, shared keys moving the focus only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>

#include "kit/widgets_qt.h"
#include "tests/support/widgets_env.h"

namespace {

// A dialog of a few controls with every button recording its runs.
struct KeysFixture {
    // The shared sample dialog from test support: a list, a radio group, &Build and six more
    // buttons.
    testsupport::ControlsDialog sample;
    std::vector<std::string> runs;
    std::vector<kit::TBtnBmp*> buttons;  // &Build, then the six others

    // Gives every button an action that appends its caption to runs, so runs lists which actions
    // fired, in order. The caption is read once and copied into the lambda.
    KeysFixture() {
        buttons.push_back(sample.build);
        buttons.insert(buttons.end(), sample.buttons.begin(), sample.buttons.end());
        for (kit::TBtnBmp* button : buttons) {
            const std::string caption = button->Caption();
            button->SetAction([this, caption] { runs.push_back(caption); });
        }
    }

    // The dialog's top-level widget. Its focus widget is where Press delivers keys.
    QWidget* Window() { return kit::WindowOf(*sample.dialog); }

    // Runs `body` while the dialog is shown and active, then ends it.
    void Run(const std::function<void()>& body) {
        // Makes the window active first, so focus changes and key handling behave as they do for
        // the active window.
        testsupport::RunThenEnd(*sample.dialog, [&] {
            QApplication::setActiveWindow(Window());
            body();
        });
    }

    // A key pressed and released, delivered as a real key press is: to the focused widget.
    void Press(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat = false) {
        // The focus is looked up again for the release, because the press may have moved it (a
        // shared access key does). The release then reaches the newly focused widget, as a real
        // release would.
        QWidget* focus = Window()->focusWidget() ? Window()->focusWidget() : Window();
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(Window()->focusWidget() ? Window()->focusWidget() : Window(), &release);
    }
};

// Each case starts from one focus, sends one key press and release, and checks which actions ran,
// which radio item is checked and where the focus ended.
TEST(ControlsKeys, EachAccessKeyRunsItsControlsActionOnceFromWhereItMay) {
    testsupport::EnsureWidgetsApp();
    enum Focus { OnList, OnExitButton, OnRadio2 };
    struct Case {
        const char* what;
        Focus focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::vector<std::string> runs;  // the buttons whose actions ran, in order
        int radio;                      // the checked item afterwards
        const char* focusAfter;         // caption of the control that has the focus; "" the list
    };
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Alt+letter works from any focus. A letter alone works on buttons and radios but not in the
    // list, where it is the list's own typing. Ctrl+C is not an access key. Digits move the radio
    // check without running any button. The default check is item 1; cases starting on a radio
    // item begin at 2.
    const Case cases[] = {
        {"Alt+C from a list", OnList, Qt::Key_C, alt, "c", {"&Copy"}, 1, "&Copy"},
        {"Alt+G from a list", OnList, Qt::Key_G, alt, "g", {"&Go"}, 1, "&Go"},
        {"Alt+I from a radio item", OnRadio2, Qt::Key_I, alt, "i", {"&Insert"}, 2, "&Insert"},
        {"Alt+S from a list", OnList, Qt::Key_S, alt, "s", {"&Stop"}, 1, "&Stop"},
        {"Alt+E from a list", OnList, Qt::Key_E, alt, "e", {"&Exit"}, 1, "&Exit"},
        {"Alt+Shift+E", OnList, Qt::Key_E, alt | Qt::ShiftModifier, "E", {"&Exit"}, 1, "&Exit"},
        {"Alt+2 from a list", OnList, Qt::Key_2, alt, "2", {}, 2, "Option &2"},
        {"Alt+3 from a button", OnExitButton, Qt::Key_3, alt, "3", {}, 3, "Option &3"},
        {"Alt+1 from a radio item", OnRadio2, Qt::Key_1, alt, "1", {}, 1, "Option &1"},
        {"C alone on a button", OnExitButton, Qt::Key_C, none, "c", {"&Copy"}, 1, "&Copy"},
        {"E alone on a radio item", OnRadio2, Qt::Key_E, none, "e", {"&Exit"}, 2, "&Exit"},
        {"3 alone on a button", OnExitButton, Qt::Key_3, none, "3", {}, 3, "Option &3"},
        {"Shift+S alone on a button", OnExitButton, Qt::Key_S, Qt::ShiftModifier, "S", {"&Stop"}, 1,
         "&Stop"},
        {"2 alone in a list is the list's", OnList, Qt::Key_2, none, "2", {}, 1, ""},
        {"C alone in a list is the list's", OnList, Qt::Key_C, none, "c", {}, 1, ""},
        {"Ctrl+C is no access key", OnExitButton, Qt::Key_C, Qt::ControlModifier, "\x03", {}, 1, "&Exit"},
        {"Alt+X belongs to nothing", OnList, Qt::Key_X, alt, "x", {}, 1, ""},
        // "&Build" and "&Back" share B: the key moves the focus to the next of
        // them and presses neither.
        {"Alt+B from a list: shared", OnList, Qt::Key_B, alt, "b", {}, 1, "&Back"},
        {"B alone on a button: shared", OnExitButton, Qt::Key_B, none, "b", {}, 1, "&Build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeysFixture f;
        // "?" remains only if the body never ran. The body overwrites it.
        std::string focusAfter = "?";
        int listRow = -1;
        f.Run([&] {
            // buttons[5] is the button captioned &Exit, as the Ctrl+C case's expected focus shows.
            QWidget* start = c.focus == OnList    ? kit::WidgetOf(*f.sample.list)
                             : c.focus == OnExitButton ? kit::WidgetOf(*f.sample.buttons[5])
                                                       : kit::WidgetOf(*f.sample.radio->aItems()[1]);
            // Item 2 is checked before the focus moves to it. That is why the radio-item cases
            // expect 2 afterwards unless the key checks another item.
            if (c.focus == OnRadio2) f.sample.radio->Select(2);
            start->setFocus(Qt::OtherFocusReason);
            f.Press(c.key, c.modifiers, QString::fromLatin1(c.text));
            QWidget* now = f.Window()->focusWidget();
            // Set to "" for the list and "none" otherwise, then replaced by the caption or text of
            // the button or radio item that has the focus.
            focusAfter = now == kit::WidgetOf(*f.sample.list) ? "" : "none";
            for (kit::TBtnBmp* b : f.buttons) {
                if (now == kit::WidgetOf(*b)) focusAfter = b->Caption();
            }
            for (kit::TRadio* r : f.sample.radio->aItems()) {
                if (now == kit::WidgetOf(*r)) focusAfter = r->Text();
            }
            // Read inside the body, while the list's widget is still shown.
            listRow = f.sample.list->SelectedIndex();
        });
        EXPECT_EQ(f.runs, c.runs);
        EXPECT_EQ(f.sample.radio->Checked(), c.radio);
        EXPECT_EQ(focusAfter, c.focusAfter);
        // Only the bare-2 case in the list gets here. The list's own type-ahead takes the key and
        // moves to the row holding "20", which is row 2.
        if (c.key == Qt::Key_2 && c.modifiers == none) {
            EXPECT_EQ(listRow, 2) << "the list found \"20\"";
        }
    }
}

// A held Alt+C runs &Copy once, not once per repeat. Three Alt+B presses move the focus between
// the two B controls and run nothing. Return then presses whichever one has the focus.
TEST(ControlsKeys, AHeldKeyPressesOnceAndASharedKeyCyclesTheFocusForEnterToPress) {
    testsupport::EnsureWidgetsApp();
    KeysFixture f;
    std::vector<std::string> focusSeen;
    f.Run([&] {
        kit::WidgetOf(*f.sample.list)->setFocus();
        f.Press(Qt::Key_C, Qt::AltModifier, "c");
        // autoRepeat marks the key's repeats. Only the first, non-repeated press may run the
        // action.
        f.Press(Qt::Key_C, Qt::AltModifier, "c", true);  // the key's repeats while held
        f.Press(Qt::Key_C, Qt::AltModifier, "c", true);
        EXPECT_EQ(f.runs, (std::vector<std::string>{"&Copy"}));
        f.runs.clear();
        // Each press's resulting focus is recorded as build, back or other. Any action run here
        // would make runs non-empty.
        for (int i = 0; i < 3; ++i) {
            f.Press(Qt::Key_B, Qt::AltModifier, "b");
            QWidget* now = f.Window()->focusWidget();
            focusSeen.push_back(now == kit::WidgetOf(*f.sample.build) ? "build"
                                : now == kit::WidgetOf(*f.sample.buttons[2]) ? "back"
                                                                                  : "other");
        }
        EXPECT_TRUE(f.runs.empty());
        f.Press(Qt::Key_Return, Qt::NoModifier, "\r");  // presses the focused one
    });
    // From "&Copy" on to "&Back", round to "&Build", and on to "&Back" again.
    EXPECT_EQ(focusSeen, (std::vector<std::string>{"back", "build", "back"}));
    EXPECT_EQ(f.runs, (std::vector<std::string>{"&Back"}));
}

// Build's action stands in for a message pump: it sends Return to itself, then Alt+S and Alt+E.
// Only the nested Return is dropped, and stop and exit run from inside build's action, so their
// names follow "&Build".
TEST(ControlsKeys, KeysDuringAButtonsOwnActionAreDroppedForItAndWorkForTheOthers) {
    testsupport::EnsureWidgetsApp();
    KeysFixture f;
    // Replaces the recording action from the fixture's constructor, but still records "&Build"
    // itself, first.
    f.sample.build->SetAction([&] {
        f.runs.push_back("&Build");
        // What a message pump inside the action delivers while it runs: Enter on the focused
        // button itself, then "&Stop" and "&Exit" by their keys.
        f.Press(Qt::Key_Return, Qt::NoModifier, "\r");
        f.Press(Qt::Key_S, Qt::AltModifier, "s");
        f.Press(Qt::Key_E, Qt::AltModifier, "e");
    });
    f.Run([&] {
        // Build has the focus, so both the outer Return and the nested one reach it.
        kit::WidgetOf(*f.sample.build)->setFocus();
        f.Press(Qt::Key_Return, Qt::NoModifier, "\r");
    });
    EXPECT_EQ(f.runs, (std::vector<std::string>{"&Build", "&Stop", "&Exit"}));
}

// Alt+D names the "&Delay" label. A label takes no focus, so the focus goes to the list, the
// control created right after it.
TEST(ControlsKeys, ALabelsKeyMovesTheFocusToTheControlAfterIt) {
    testsupport::EnsureWidgetsApp();
    kit::TDialog dialog(0, 0, 460, 440, "label keys");
    kit::TBtnBmp::Settings b;
    b.at = {170, 10, 60, 20}, b.caption = "&Copy";
    kit::TBtnBmp* first = kit::TBtnBmp::New(dialog, b);
    kit::TSay::Settings s;
    s.at.top = 10, s.at.left = 140, s.text = "&Delay";
    kit::TSay::New(dialog, s);
    std::string value = "1";
    kit::TListBox::Settings l;
    l.at = {10, 160, 40, 40}, l.items = {"1", "2"}, l.value = kit::Bind(value);
    kit::TListBox* list = kit::TListBox::New(dialog, l);
    bool listFocused = false;
    dialog.Activate([&](kit::TDialog& self) {
        // A zero-delay timer fires once the modal loop runs, so the window is shown. End then lets
        // Activate return.
        QTimer::singleShot(0, kit::WindowOf(self), [&] {
            QApplication::setActiveWindow(kit::WindowOf(self));
            kit::WidgetOf(*first)->setFocus();
            // Only a press is sent. The focus change has to happen on the press.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::AltModifier, "d");
            QApplication::sendEvent(kit::WidgetOf(*first), &press);
            listFocused = kit::WindowOf(self)->focusWidget() == kit::WidgetOf(*list);
            self.End();
        });
    });
    EXPECT_TRUE(listFocused);
}

// A doubled "&&" is a literal ampersand and is skipped. The letter after a single "&" is returned
// upper-cased ("&chips" gives 'C'). A trailing "&", or no single "&" at all, gives a null
// character.
TEST(ControlsKeys, MnemonicOfFindsTheLetterAfterASingleAmpersand) {
    EXPECT_EQ(kit::MnemonicOf("&Build Index"), QChar('B'));
    EXPECT_EQ(kit::MnemonicOf("Typ &1"), QChar('1'));
    EXPECT_EQ(kit::MnemonicOf("&STOP ani."), QChar('S'));
    EXPECT_EQ(kit::MnemonicOf("Fish && &chips"), QChar('C'));
    EXPECT_TRUE(kit::MnemonicOf("Fish && chips").isNull());
    EXPECT_TRUE(kit::MnemonicOf("Delay").isNull());
    EXPECT_TRUE(kit::MnemonicOf("trailing &").isNull());
}

}  // namespace
