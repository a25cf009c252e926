// Kit-internal: a dialog's access keys, the letter after "&" in the text of a button,
// a radio item or a label.
//
// The keys work as in any dialog of this kind: Alt+letter from anywhere in the dialog,
// and the letter alone (Shift allowed) while the focused control takes no typed text
// (a list box takes it: there the letter finds an item). A key that belongs to one
// control does what a click does: a button runs its action, a radio item is checked,
// and the control takes the focus; a label's key moves the focus to the next control
// after it. A key that several controls share only moves the focus to the next of
// them, so that each one stays reachable and none runs by surprise; Enter or Space
// then presses it. A held key counts once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QKeyEvent;

namespace kit {

// The access key of `text`: the character after the first "&" that is not part of
// "&&", upper-cased; a null QChar when there is none.
QChar MnemonicOf(const QString& text);

class MnemonicKeys : public QObject {
public:
    explicit MnemonicKeys(QWidget* window);

    // Watches the key presses that reach `widget` (a control of the dialog).
    void Watch(QWidget* widget);
    // A control whose text carries an access key, in dialog order. `press` does what a
    // click does; without one the control is a label and its key moves the focus on.
    void Add(QWidget* widget, const QString& text, std::function<void()> press = {});
    // Letters typed while `widget` has the focus are its own (a list's item search).
    void TakesTypedText(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QChar letter;
        std::function<void()> press;
    };

    bool Handle(QWidget* focus, const QKeyEvent& key);
    bool TakesText(const QWidget* widget) const;
    void FocusNextAfter(QWidget* label);

    QPointer<QWidget> window_;
    std::vector<Entry> entries_;
    std::vector<QPointer<QWidget>> typing_;
};

}  // namespace kit
