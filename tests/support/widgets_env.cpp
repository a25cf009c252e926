/*
 * Sets up the Qt application for widget tests and provides helpers that pump events, show or run a
 * kit::TDialog, and grab what its window shows as RGB32 images. GrabControl crops GrabDialog's
 * image, and PixelAt reads one pixel of such an image as a kit::Colour. WidgetsTempDir owns a
 * fresh folder that it removes on destruction. ControlsDialog builds a fixed set of controls, and
 * the order in which it creates them is the order the tests rely on.
 */
#include "tests/support/widgets_env.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kit/rt_application.h"
#include "kit/widgets_qt.h"

namespace testsupport {

void EnsureWidgetsApp() {
    // The last argument 0 keeps any QT_QPA_PLATFORM already set. It is set before
    // kit::rt::EnsureApplication so that it is in place if that call creates the application
    // object.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::rt::EnsureApplication();
}

// The do-while makes at least one processEvents pass even when ms is zero or negative. Each pass
// processes events for at most about 5 ms, so the wait can overrun `ms` by roughly one pass.
void PumpFor(int ms) {
    QDeadlineTimer deadline(ms);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

// The window is shown without Activate, so the test keeps control. The 20 ms pump lets show,
// layout and paint events run before anything grabs the window.
void ShowWithoutLoop(kit::TDialog& dialog) {
    QWidget* window = kit::WindowOf(dialog);
    window->show();
    PumpFor(20);
}

// The zero-delay timer fires only once Activate's loop processes events, so `body` runs inside the
// loop. End follows it, and Activate's result is returned. `body` is captured by reference and
// must outlive the timer. The timer's context is the window, so Qt drops the call if the window is
// destroyed first.
int RunThenEnd(kit::TDialog& dialog, const std::function<void()>& body) {
    return dialog.Activate([&body](kit::TDialog& self) {
        QTimer::singleShot(0, kit::WindowOf(self), [&body, &self] {
            body();
            self.End();
        });
    });
}

QImage GrabDialog(kit::TDialog& dialog) {
    // Converting to RGB32 gives every grab the same pixel format, whatever format the grab
    // produced.
    return kit::WindowOf(dialog)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage GrabControl(kit::TControl& control) {
    const kit::PixelRect r = control.ScreenRect();
    // The crop uses the control's ScreenRect x, y, width and height in the coordinates of the
    // dialog's grab.
    return GrabDialog(control.Dialog()).copy(r.x, r.y, r.width, r.height);
}

kit::Colour PixelAt(const QImage& image, int x, int y) { return kit::FromQColor(image.pixelColor(x, y)); }

WidgetsTempDir::WidgetsTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorpex-widgets-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer. On failure the constructor throws,
    // so no object exists with an unset path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

WidgetsTempDir::~WidgetsTempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when the folder is already gone
    // or cannot be removed.
    std::filesystem::remove_all(path_, ignored);
}

std::string WidgetsTempDir::Save(const std::string& name, const QImage& image) const {
    const std::string full = path_ + "/" + name;
    if (!image.save(QString::fromStdString(full))) throw std::runtime_error("cannot save " + full);
    return full;
}

QImage SolidPicture(int width, int height, kit::Colour colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kit::ToQColor(colour));
    return image;
}

kit::Gradient HoverGradient(kit::Colour face, bool hot) {
    // When hot, the face colour is ignored and only the edge colour changes.
    const kit::Colour edge = hot ? 16768185 : face;
    return {{0.5, edge, 16777215}, {0.5, 16777215, edge}};
}

QImage DistinctPixels(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The steps are integer divisions. For width 4, dx is 85 and red runs 0, 85, 170, 255.
    // std::max guards the division for a width or height of 1.
    const int dx = 255 / std::max(1, width - 1);
    const int dy = 255 / std::max(1, height - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, QColor(dx * x, dy * y, 90));
    }
    return image;
}

ControlsDialog::ControlsDialog() {
    EnsureWidgetsApp();
    // EnsureWidgetsApp runs first because the dialog's widgets need the application object.
    dialog = std::make_unique<kit::TDialog>(0, 0, 240, 330, "controls");
    kit::TDialog& dlg = *dialog;
    image = kit::TImage::New(dlg, {.at = {5, 5, 30, 30}});
    auto button = [&](int top, int left, const char* caption) {
        return kit::TBtnBmp::New(dlg, {.at = {top, left, 45, 14}, .caption = caption, .bAction = [] {}});
    };
    build = button(40, 5, "&Build");
    label = kit::TSay::New(dlg, {.at = {5, 55, -1, -1}, .text = "Rows"});
    list = kit::TListBox::New(
        dlg, {.at = {15, 55, 40, 40}, .items = {"1", "10", "20", "30", "40"}, .value = kit::Bind(listValue)});
    radio = kit::TRadMenu::New(
        dlg, {.at = {5, 100, 50, 10}, .items = {"Option &1", "Option &2", "Option &3"}, .value = kit::Bind(radioValue)});
    meter = kit::TMeterEx::New(dlg, {.at = {60, 5, 150, 8}, .value = kit::Bind(meterValue), .nTotal = 100});
    const char* const captions[] = {"&Copy", "&Go", "&Back", "&Insert", "&Stop", "&Exit"};
    for (int i = 0; i < 6; ++i) {
        // i / 3 picks the row and i % 3 the column. For example, i = 4 ("&Stop") gets top 95 and
        // left 55.
        buttons.push_back(button(75 + 20 * (i / 3), 5 + 50 * (i % 3), captions[i]));
    }
}

}  // namespace testsupport
