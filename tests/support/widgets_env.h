// Test helpers for the kit's widgets: the application object on Qt's offscreen
// platform, grabbing what a dialog shows, reading pixels as the program's colours,
// picture files in a test's own temporary folder, and a small dialog holding a few
// controls of each kind.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/btnbmp.h"
#include "kit/colour.h"
#include "kit/dialog.h"
#include "kit/font.h"
#include "kit/image.h"
#include "kit/listbox.h"
#include "kit/meter.h"
#include "kit/radmenu.h"
#include "kit/say.h"

namespace testsupport {

// The application object (offscreen platform unless QT_QPA_PLATFORM says otherwise).
void EnsureWidgetsApp();

// Shows the dialog's window without running its modal loop and lets it settle.
void ShowWithoutLoop(kit::TDialog& dialog);
// Runs the dialog modally; once it is shown, runs `body` from inside its loop, then
// ends it. Returns what Activate returns.
int RunThenEnd(kit::TDialog& dialog, const std::function<void()>& body);
// Everything the dialog's client area shows now, children included.
QImage GrabDialog(kit::TDialog& dialog);
// The part of GrabDialog under the control.
QImage GrabControl(kit::TControl& control);
kit::Colour PixelAt(const QImage& image, int x, int y);

// Processes pending events for about `ms` milliseconds.
void PumpFor(int ms);

// A fresh folder for one test, removed when the object goes.
class WidgetsTempDir {
public:
    WidgetsTempDir();
    ~WidgetsTempDir();
    const std::string& path() const { return path_; }
    // Saves `image` as `name` (format from the extension) and returns the full path.
    std::string Save(const std::string& name, const QImage& image) const;

private:
    std::string path_;
};

// A picture `width` x `height` filled with `colour`.
QImage SolidPicture(int width, int height, kit::Colour colour);

// A picture whose every pixel differs from its neighbours, so that where a tiling is
// anchored and how often it repeats shows in any pixel.
QImage DistinctPixels(int width, int height);

// A dialog for the kit's own tests with a few controls of each kind, created (and so
// focused by Tab) in this order: a picture, the button "&Build", a label, a list, a
// radio group "Option &1" to "Option &3", a meter, and the buttons "&Copy", "&Go",
// "&Back", "&Insert", "&Stop", "&Exit". Every button has an access key of its own but
// "&Build" and "&Back", which share B; every action does nothing until a test sets it.
struct ControlsDialog {
    std::string listValue = "5";  // none of the list's items: the first is selected
    int radioValue = 1;
    long meterValue = 1;
    std::unique_ptr<kit::TDialog> dialog;
    kit::TImage* image = nullptr;
    kit::TBtnBmp* build = nullptr;
    kit::TSay* label = nullptr;
    kit::TListBox* list = nullptr;  // "1", "10", "20", "30", "40"
    kit::TRadMenu* radio = nullptr;
    kit::TMeterEx* meter = nullptr;
    std::vector<kit::TBtnBmp*> buttons;  // &Copy, &Go, &Back, &Insert, &Stop, &Exit

    ControlsDialog();
};

// The small buttons' face gradient: C at the edges, white at mid-height; pale blue when hot.
kit::Gradient HoverGradient(kit::Colour face, bool hot);

}  // namespace testsupport
