#include "kit/radmenu.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "kit/widgets_qt.h"

namespace kit {

struct TRadMenu::Impl {
    Settings settings;
    int checked = 0;  // 1-based
    std::unique_ptr<QButtonGroup> group;
    // Declared last, so that the radios (and their windows) go before the group.
    std::vector<std::unique_ptr<TRadio>> radios;
    std::vector<TRadio*> items;  // the same radios, as aItems gives them

    void UserChecked(int position) {
        if (position == checked) return;  // the checked item again: nothing changes
        checked = position;
        if (settings.value.set) settings.value.set(position);
        if (settings.bChange) settings.bChange();
    }

    // Checks `position` without telling anyone: the kit's own setup.
    void CheckQuietly(int position);
};

struct TRadio::Impl {
    TRadMenu::Impl& menu;  // the group outlives its radios
    std::string text;
    int helpId = 0;
    int position = 0;
    // The radio's window; declared last, so that it goes first.
    std::unique_ptr<QRadioButton> button;
};

namespace {

// A radio item of the group; checks on a click anywhere in its area and on arrow keys
// inside the group, and tells the group only about a real change. Its access key is
// the dialog's (kit/mnemonics.h), not the platform button's own shortcut.
class RadioWidget : public QRadioButton {
public:
    RadioWidget(const QString& text, TRadMenu::Impl& menu, int position)
        : QRadioButton(text), menu_(menu), position_(position) {
        setShortcut(QKeySequence());
        QObject::connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            if (on) menu_.UserChecked(position_);
        });
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    TRadMenu::Impl& menu_;
    int position_;
};

PixelRect Union(const PixelRect& a, const PixelRect& b) {
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace

void TRadMenu::Impl::CheckQuietly(int position) {
    checked = position;
    for (const auto& radio : radios) {
        const QSignalBlocker quiet(radio->impl_->button.get());
        radio->impl_->button->setChecked(radio->impl_->position == position);
    }
}

TRadio::TRadio(TDialog& dialog, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    const auto& s = impl_->menu.settings;
    Placement at = s.at;
    at.top += s.at.height * (impl_->position - 1);
    SetCore(MakeControlCore(dialog, impl_->button.get(), UnitsRule::Radio, at));
}

TRadio::~TRadio() = default;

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

TRadMenu::TRadMenu(TDialog& dialog, const Settings& settings) : impl_(std::make_unique<Impl>()) {
    Impl& menu = *impl_;
    menu.settings = settings;
    menu.group = std::make_unique<QButtonGroup>();
    menu.group->setExclusive(true);
    auto core = std::make_unique<TControl::Core>();
    core->dialog = &dialog;
    const QFont dialogFont = WindowOf(dialog)->font();
    for (size_t i = 0; i < settings.items.size(); ++i) {
        auto impl = std::unique_ptr<TRadio::Impl>(new TRadio::Impl{menu, settings.items[i], 0, 0, nullptr});
        impl->helpId = i < settings.helpIds.size() ? settings.helpIds[i] : 0;
        impl->position = static_cast<int>(i) + 1;
        impl->button = std::make_unique<RadioWidget>(QString::fromStdString(settings.items[i]), menu, impl->position);
        impl->button->setFont(dialogFont);
        QRadioButton* button = impl->button.get();
        menu.group->addButton(button, impl->position);
        menu.radios.push_back(std::unique_ptr<TRadio>(new TRadio(dialog, std::move(impl))));
        menu.items.push_back(menu.radios.back().get());
        const PixelRect shown = menu.items.back()->ScreenRect();
        core->rect = i == 0 ? shown : Union(core->rect, shown);
        dialog.core().mnemonics->Add(button, QString::fromStdString(settings.items[i]), [button] { button->click(); });
    }
    SetCore(std::move(core));
}

TRadMenu* TRadMenu::New(TDialog& dialog, const Settings& settings) {
    return dialog.Adopt(std::unique_ptr<TRadMenu>(new TRadMenu(dialog, settings)));
}

TRadMenu::~TRadMenu() = default;

void TRadMenu::OnDialogInit() {
    const int count = static_cast<int>(impl_->radios.size());
    int position = impl_->settings.value.get ? impl_->settings.value.get() : 1;
    if (position < 1 || position > count) position = 1;
    impl_->CheckQuietly(position);
}

const std::vector<TRadio*>& TRadMenu::aItems() const { return impl_->items; }

int TRadMenu::Checked() const { return impl_->checked; }

void TRadMenu::Select(int position) {
    if (position < 1 || position > static_cast<int>(impl_->radios.size())) return;
    QRadioButton* button = impl_->radios[position - 1]->impl_->button.get();
    if (button->isChecked()) return;
    button->setChecked(true);
}

}  // namespace kit
