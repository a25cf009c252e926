// Test helpers for the kit's widgets: the application object on Qt's offscreen
// platform, grabbing what a dialog shows, reading pixels as the program's colours,
// picture files in a test's own temporary folder, and a sample dialog holding one of
// every control at the main dialog's positions.
#pragma once

#include <QImage>
#include <functional>
#include <string>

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

// The dialog of the program's layout: every control at the main dialog's numbers.
struct SampleDialog {
    kit::TFont font14;
    kit::TFont font18;
    std::string delay = "100";
    std::string step = "5";
    int aniSet = 1;
    long meterValue = 1;
    std::unique_ptr<kit::TDialog> dialog;
    kit::TImage* image = nullptr;
    kit::TBtnBmp* build = nullptr;
    kit::TSay* delayLabel = nullptr;
    kit::TListBox* delayList = nullptr;
    kit::TSay* stepLabel = nullptr;
    kit::TListBox* stepList = nullptr;
    kit::TRadMenu* radio = nullptr;
    kit::TSay* meterLabel = nullptr;
    kit::TMeterEx* meter = nullptr;
    std::vector<kit::TBtnBmp*> smallButtons;  // &Color, &Gradient, &Brush, &Image, &STOP ani., &Exit

    // Pictures are looked for in `imageDir` (may be empty: no pictures).
    explicit SampleDialog(const std::string& imageDir = "", long total = 100);
};

// The small buttons' face gradient: C at the edges, white at mid-height; pale blue when hot.
kit::Gradient HoverGradient(kit::Colour face, bool hot);

}  // namespace testsupport
