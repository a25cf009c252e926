/*
 * Builds the wait dialog from a text line, a meter bound to a local value and a button that only
 * raises a flag, runs it modally, and calls the callback from a zero-delay timer once the window
 * has been painted. A process-wide pointer exposes the running dialog's cancel flag, and nested
 * runs save and restore the outer one.
 */
#include "kit/msgmeter.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "kit/widgets_qt.h"

namespace kit {
namespace {

bool* currentCancelFlag = nullptr;  // the running MSGMETER's "&Cancel" flag

// "&Cancel": raises the flag and nothing else.
class CancelButton : public TControl {
public:
    CancelButton(TDialog& dialog, bool& cancelled) {
        auto* button = new QPushButton(QStringLiteral("&Cancel"));
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [&cancelled] { cancelled = true; });
        SetCore(MakeControlCore(dialog, button, UnitsRule::Control, {38, 65, 40, 12}));
    }
    ~CancelButton() override { DestroyWidget(); }
};

}  // namespace

bool MSGMETER(const std::function<void(TMeterEx& meter, TSay& text)>& callback, const std::string& text,
              const std::string& title) {
    bool cancelled = false;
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

    dialog.Adopt(std::make_unique<CancelButton>(dialog, cancelled));

    // Keeps the outer run's flag; Restore puts it back whenever MSGMETER leaves, so an enclosing
    // wait dialog reads its own flag again.
    bool* outerFlag = currentCancelFlag;
    currentCancelFlag = &cancelled;
    struct Restore {
        bool* outer;
        ~Restore() { currentCancelFlag = outer; }
    } restore{outerFlag};

    dialog.Activate([&](TDialog& self) {
        // The zero-delay timer runs the callback once the modal loop is processing events, not
        // inside Activate's setup.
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
    return cancelled;
}

// Reads the flag of the innermost running wait dialog; false while none runs.
bool MeterCancelled() { return currentCancelFlag != nullptr && *currentCancelFlag; }

}  // namespace kit
