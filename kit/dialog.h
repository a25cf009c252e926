// TDialog: the kit's modal dialog, and the base of the controls placed on it.
//
// Objects first, window later: a TDialog and its controls are built first; `Activate`
// then sets the controls up (lists fill and select, radio groups check), centres the
// dialog, sets its title and icon, calls the on-init callback and only then shows the
// dialog and runs its modal loop until `End`.
//
// The dialog owns its controls: each control's `New` returns a pointer that stays
// valid until the TDialog is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/brush.h"
#include "kit/dialog_units.h"
#include "kit/tooltip.h"

namespace kit {

class TDialog;

// The client rectangle as the program reads it: top and left are 0.
struct ClientRect {
    int top;
    int left;
    int bottom;  // client height
    int right;   // client width
    bool operator==(const ClientRect&) const = default;
};

class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // `cToolTip`: shown when the pointer rests on the control; a balloon after
    // SETBALLOON(true). The plain-text form has no title and no icon.
    void SetToolTip(const Tooltip& tooltip);
    void SetToolTip(const std::string& text);

    // Repaints the whole control when window messages are next processed.
    void Refresh();

    // Where the control sits in the dialog's client area, in pixels.
    PixelRect ScreenRect() const;
    TDialog& Dialog() const;

    struct Core;
    Core& core() const { return *core_; }

protected:
    TControl();
    void SetCore(std::unique_ptr<Core> core);
    // Derived controls call this first in their destructor, so that their window goes
    // while the state it paints from still exists.
    void DestroyWidget();
    // Called by Activate, in creation order, before the on-init callback.
    virtual void OnDialogInit() {}

private:
    friend class TDialog;
    std::unique_ptr<Core> core_;
};

class TDialog {
public:
    // The rectangle in pixels (the pixel flag must be on: the kit has no other mode).
    // A fixed-size frame with title bar and close box, no minimise or maximise box;
    // the background is the platform's button-face colour until SetBrush.
    // The icon: a file of that name in the current folder when one exists, else the
    // icon resource of that name in the current resource module, else none.
    TDialog(int top, int left, int bottom, int right, const std::string& title,
            const std::string& iconName = "", bool pixel = true);
    ~TDialog();
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;

    // Runs the dialog modally (InKitDialog() is true meanwhile) and returns its result
    // when it has closed (2 after End). `onInit` runs once, before the dialog is first shown.
    // Centred: to the pixel, by the whole framed window once a window manager has
    // framed it (it is placed again then), else by the client area.
    int Activate(const std::function<void(TDialog&)>& onInit = {}, bool centred = true);

    // Ends the modal run with result 2; never refused. Esc and the close box come here
    // too. Asked for while a button action of this dialog runs, it takes effect when
    // that action returns; the dialog and its controls stay until then.
    void End();
    bool IsEnding() const;

    // Takes the brush (releasing the old one) and repaints the whole client area with
    // it at the next message processing. A null brush is ignored.
    void SetBrush(std::unique_ptr<TBrush> brush);
    const TBrush* Brush() const;

    ClientRect GetClientRect() const;
    const std::string& Title() const;

    // Takes ownership of a control built on this dialog; used by the controls' New.
    template <class T>
    T* Adopt(std::unique_ptr<T> control) {
        T* raw = control.get();
        AdoptControl(std::move(control));
        return raw;
    }

    // Keeps an object that belongs to the dialog (a radio group) until it is destroyed.
    void Keep(std::shared_ptr<void> object);

    struct Core;
    Core& core() const { return *core_; }

private:
    void AdoptControl(std::unique_ptr<TControl> control);
    std::unique_ptr<Core> core_;
    std::vector<std::unique_ptr<TControl>> controls_;
};

// The client rectangle of a dialog: {0, 0, client height, client width}.
ClientRect GETCLIENTRECT(const TDialog& dialog);

}  // namespace kit
