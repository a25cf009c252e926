#include "kit/mnemonics.h"

#include <QKeyEvent>

namespace kit {
namespace {

// The character a key press stands for, upper-cased; null when it is no printable one.
QChar KeyLetter(const QKeyEvent& key) {
    const int code = key.key();
    if ((code >= Qt::Key_0 && code <= Qt::Key_9) || (code >= Qt::Key_A && code <= Qt::Key_Z)) return QChar(code);
    const QString text = key.text();
    if (text.size() == 1 && text[0].isPrint() && !text[0].isSpace()) return text[0].toUpper();
    return {};
}

// Where `widget` (or the control holding it) comes in the dialog's order; -1 for the
// window itself.
int OrderIn(const QWidget* window, const QWidget* widget) {
    while (widget && widget->parentWidget() != window) widget = widget->parentWidget();
    return widget ? static_cast<int>(window->children().indexOf(const_cast<QWidget*>(widget))) : -1;
}

bool Usable(const QWidget* window, const QWidget* widget) {
    return widget && widget->isEnabled() && widget->isVisibleTo(window);
}

}  // namespace

QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;  // "&&" is an ampersand shown as such
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

MnemonicKeys::MnemonicKeys(QWidget* window) : window_(window) { Watch(window); }

void MnemonicKeys::Watch(QWidget* widget) { widget->installEventFilter(this); }

void MnemonicKeys::Add(QWidget* widget, const QString& text, std::function<void()> press) {
    const QChar letter = MnemonicOf(text);
    if (letter.isNull()) return;
    entries_.push_back(Entry{widget, letter, std::move(press)});
}

void MnemonicKeys::TakesTypedText(QWidget* widget) { typing_.emplace_back(widget); }

bool MnemonicKeys::TakesText(const QWidget* widget) const {
    for (const auto& typing : typing_) {
        if (typing && typing == widget) return true;
    }
    return false;
}

bool MnemonicKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !window_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // A key that reaches the window while a control has the focus is that control's,
    // passed on because it did not use it.
    if (widget == window_ && window_->focusWidget() && window_->focusWidget() != window_) {
        widget = window_->focusWidget();
    }
    return Handle(widget, *static_cast<QKeyEvent*>(event));
}

bool MnemonicKeys::Handle(QWidget* focus, const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool alt = held == Qt::AltModifier;
    if (!alt && held != Qt::NoModifier) return false;
    if (!alt && TakesText(focus)) return false;
    const QChar letter = KeyLetter(key);
    if (letter.isNull()) return false;

    const int after = OrderIn(window_, focus);
    std::vector<size_t> matches;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].letter == letter && Usable(window_, entries_[i].widget)) matches.push_back(i);
    }
    if (matches.empty()) return false;
    if (key.isAutoRepeat()) return true;  // a held key presses once

    // The next control with this key after the focus, round to the first.
    size_t chosen = matches.front();
    for (const size_t i : matches) {
        if (OrderIn(window_, entries_[i].widget) > after) {
            chosen = i;
            break;
        }
    }
    const Entry entry = entries_[chosen];  // a copy: the press may run for long (a build)
    if (!entry.press) {
        FocusNextAfter(entry.widget);
    } else if (matches.size() > 1) {
        entry.widget->setFocus(Qt::ShortcutFocusReason);
    } else {
        entry.widget->setFocus(Qt::ShortcutFocusReason);
        entry.press();
    }
    return true;
}

void MnemonicKeys::FocusNextAfter(QWidget* label) {
    for (QWidget* next = label->nextInFocusChain(); next && next != label; next = next->nextInFocusChain()) {
        if (next == window_) continue;
        if (next->window() != window_ || !(next->focusPolicy() & Qt::TabFocus)) continue;
        if (!Usable(window_, next)) continue;
        next->setFocus(Qt::ShortcutFocusReason);
        return;
    }
}

}  // namespace kit
