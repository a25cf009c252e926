/*
 * Builds a radio group as one RadioWidget per item, each owned by a TRadio the dialog adopts, all
 * sharing one TRadMenu::Impl with the settings, the exclusive QButtonGroup and the checked
 * position. A RadioSetup control checks the bound position at dialog start with signals blocked,
 * so setup stores nothing and calls no bChange; later checks reach UserChecked through toggled.
 */
#include "kit/radmenu.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>

#include "kit/widgets_qt.h"

namespace kit {

struct TRadMenu::Impl {
    Settings settings;
    std::unique_ptr<QButtonGroup> group;
    // 0 until RadioSetup runs; kept in step by UserChecked and CheckQuietly.
    int checked = 0;  // 1-based

    void UserChecked(int position) {
        if (position == checked) return;  // the checked item again: nothing changes
        checked = position;
        if (settings.value.set) settings.value.set(position);
        if (settings.bChange) settings.bChange();
    }
};

struct TRadio::Impl {
    std::shared_ptr<TRadMenu::Impl> menu;
    QRadioButton* button = nullptr;
    std::string text;
    int helpId = 0;
    int position = 0;
};

namespace {

// A radio item of the group; checks on a click anywhere in its area and on arrow keys
// inside the group, and tells the group only about a real change. Its access key is
// the dialog's (kit/mnemonics.h), not the platform button's own shortcut.
class RadioWidget : public QRadioButton {
public:
    RadioWidget(const QString& text, TRadMenu::Impl& menu, int position)
        : QRadioButton(text), menu_(menu), position_(position) {
        // Clears the button's own shortcut so the letter is handled only by the dialog's
        // MnemonicKeys.
        setShortcut(QKeySequence());
        // toggled fires for the item switched off too; only the one switched on reports, so each
        // change calls UserChecked once.
        QObject::connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            if (on) menu_.UserChecked(position_);
        });
    }

protected:
    // Counts a press anywhere in the widget, text included, not only on the indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    TRadMenu::Impl& menu_;
    int position_;
};

}  // namespace

TRadio::TRadio(TDialog& dialog, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    const auto& s = impl_->menu->settings;
    Placement at = s.at;
    // Item p sits (p - 1) row heights below the first; e.g. at.top 20, height 12: item 3 at 44.
    at.top += s.at.height * (impl_->position - 1);
    SetCore(MakeControlCore(dialog, impl_->button, UnitsRule::Radio, at));
}

TRadio::~TRadio() { DestroyWidget(); }

void TRadio::SetTransparent(bool lTransparent) {
    impl_->button->setAutoFillBackground(!lTransparent);
    if (!lTransparent) {
        QPalette palette = impl_->button->palette();
        palette.setColor(QPalette::Window, ButtonFace());
        impl_->button->setPalette(palette);
    }
    Refresh();
}

void TRadio::SetFont(const TFont& font) { impl_->button->setFont(FontOf(font, impl_->button->font())); }

void TRadio::SetColor(Colour nClrText) {
    QPalette palette = impl_->button->palette();
    palette.setColor(QPalette::WindowText, ToQColor(nClrText));
    palette.setColor(QPalette::ButtonText, ToQColor(nClrText));
    impl_->button->setPalette(palette);
}

bool TRadio::IsChecked() const { return impl_->button->isChecked(); }
int TRadio::HelpId() const { return impl_->helpId; }
const std::string& TRadio::Text() const { return impl_->text; }

namespace {

// Checks `position` without telling anyone: the kit's own setup.
void CheckQuietly(const std::vector<TRadio*>& items, TRadMenu::Impl& menu, int position) {
    menu.checked = position;
    for (size_t i = 0; i < items.size(); ++i) {
        auto* button = static_cast<QRadioButton*>(WidgetOf(*items[i]));
        // Blocks toggled for this button only while it is set, so no binding store or bChange
        // happens.
        const QSignalBlocker quiet(button);
        button->setChecked(static_cast<int>(i) + 1 == position);
    }
}

// Sets the group up when the dialog starts: the item at the bound position is checked.
class RadioSetup : public TControl {
public:
    RadioSetup(std::shared_ptr<TRadMenu::Impl> menu, std::vector<TRadio*> items)
        : menu_(std::move(menu)), items_(std::move(items)) {
        SetCore(std::make_unique<TControl::Core>());
    }

protected:
    void OnDialogInit() override {
        // Without a getter the group starts at item 1; a bound 0 or 5 with three items also
        // becomes 1.
        int position = menu_->settings.value.get ? menu_->settings.value.get() : 1;
        if (position < 1 || position > static_cast<int>(items_.size())) position = 1;
        CheckQuietly(items_, *menu_, position);
    }

private:
    std::shared_ptr<TRadMenu::Impl> menu_;
    std::vector<TRadio*> items_;
};

}  // namespace

TRadMenu* TRadMenu::New(TDialog& dialog, const Settings& settings) {
    // The Impl is shared: each TRadio::Impl and the setup control hold it, and every RadioWidget
    // refers to it by reference.
    std::shared_ptr<TRadMenu> menu(new TRadMenu());
    menu->impl_ = std::make_shared<Impl>();
    menu->impl_->settings = settings;
    menu->impl_->group = std::make_unique<QButtonGroup>();
    menu->impl_->group->setExclusive(true);
    const QFont dialogFont = WindowOf(dialog)->font();
    for (size_t i = 0; i < settings.items.size(); ++i) {
        auto impl = std::make_unique<TRadio::Impl>();
        impl->menu = menu->impl_;
        impl->text = settings.items[i];
        impl->helpId = i < settings.helpIds.size() ? settings.helpIds[i] : 0;
        impl->position = static_cast<int>(i) + 1;
        impl->button = new RadioWidget(QString::fromStdString(settings.items[i]), *menu->impl_, impl->position);
        impl->button->setFont(dialogFont);
        menu->impl_->group->addButton(impl->button, impl->position);
        QRadioButton* button = impl->button;
        menu->items_.push_back(dialog.Adopt(std::unique_ptr<TRadio>(new TRadio(dialog, std::move(impl)))));
        // The access key clicks the button, which takes the same toggled path as a mouse click.
        dialog.core().mnemonics->Add(button, QString::fromStdString(settings.items[i]), [button] { button->click(); });
    }
    dialog.Adopt(std::make_unique<RadioSetup>(menu->impl_, menu->items_));
    TRadMenu* raw = menu.get();
    // The dialog keeps the group alive; the returned raw pointer stays valid while the dialog
    // holds it.
    dialog.Keep(std::move(menu));
    return raw;
}

TRadMenu::~TRadMenu() = default;

int TRadMenu::Checked() const { return impl_->checked; }

void TRadMenu::Select(int position) {
    // Out-of-range positions do nothing; an already checked item is left alone, so neither toggled
    // nor bChange follows.
    if (position < 1 || position > static_cast<int>(items_.size())) return;
    auto* button = static_cast<QRadioButton*>(WidgetOf(*items_[position - 1]));
    if (button->isChecked()) return;
    // Signals are not blocked here: toggled reaches UserChecked, which stores and calls bChange as
    // a user check would.
    button->setChecked(true);
}

}  // namespace kit
