#include "kit/msgmeter.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "kit/widgets_qt.h"

namespace kit {
namespace {

// "&Cancel": raises its flag and nothing else.
class CancelButton : public TControl {
public:
    explicit CancelButton(TDialog& dialog) : button_(std::make_unique<QPushButton>(QStringLiteral("&Cancel"))) {
        button_->setAutoDefault(false);
        QObject::connect(button_.get(), &QPushButton::clicked, button_.get(), [this] { pressed_ = true; });
        SetCore(MakeControlCore(dialog, button_.get(), UnitsRule::Control, {38, 65, 40, 12}));
    }
    bool Pressed() const { return pressed_; }

private:
    bool pressed_ = false;
    std::unique_ptr<QPushButton> button_;  // last: goes first
};

const CancelButton* CancelOf(const TDialog& dialog) {
    for (const auto& control : dialog.Controls())
        if (const auto* cancel = dynamic_cast<const CancelButton*>(control.get())) return cancel;
    return nullptr;
}

}  // namespace

bool MSGMETER(const std::function<void(TMeterEx& meter, TSay& text)>& callback, const std::string& text,
              const std::string& title) {
    long value = 0;
    TDialog dialog(0, 0, 119, 339, title);

    TSay::Settings line;
    line.at = {8, 8, 154, 10};
    line.text = text;
    line.lTransparent = true;
    TSay* say = TSay::New(dialog, line);

    TMeterEx::Settings bar;
    bar.at = {22, 8, 154, 10};
    bar.value = Bind(value);
    bar.nTotal = 10;
    TMeterEx* meter = TMeterEx::New(dialog, bar);

    const CancelButton* cancel = dialog.Adopt(std::make_unique<CancelButton>(dialog));

    dialog.Activate([&](TDialog& self) {
        QTimer::singleShot(0, WindowOf(self), [&] {
            WindowOf(self)->repaint();  // the callback comes after the first paint
            TDialog::Core& core = self.core();
            core.BeginAction();  // Esc or the close box meanwhile: closes when it returns
            struct Done {
                TDialog::Core& core;
                ~Done() { core.EndAction(); }
            } done{core};
            if (callback) callback(*meter, *say);
            self.End();
        });
    });
    return cancel->Pressed();
}

bool MeterCancelled(const TMeterEx& meter) {
    const CancelButton* cancel = CancelOf(meter.Dialog());
    return cancel != nullptr && cancel->Pressed();
}

}  // namespace kit
