#include "kit/window_centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace kit {
namespace {

QMargins FrameMargins(const QWidget& window) {
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

// The top-left corner that centres `size` in `area`, to the pixel.
QPoint CentredIn(const QRect& area, const QSize& size) {
    return area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

}  // namespace

WindowCentring::WindowCentring(QWidget& window, std::function<QRect()> area)
    : window_(window), area_(std::move(area)) {}

void WindowCentring::Start() {
    centring_ = true;
    Place();
}

void WindowCentring::After(const QEvent& event) {
    if (!centring_) return;
    switch (event.type()) {
    case QEvent::Show:
    case QEvent::Resize:
        // A window may take its final size only as it is shown (a message box lays
        // itself out then).
        Place();
        break;
    case QEvent::Move:
    case QEvent::WindowActivate:
    case QEvent::Paint:
        if (!FrameMargins(window_).isNull()) Place();
        break;
    default:
        break;
    }
}

void WindowCentring::Place() {
    const QRect area = area_();
    if (area.isEmpty()) return;
    const QMargins frame = FrameMargins(window_);
    if (!frame.isNull()) centring_ = false;
    // The position of a window is that of its frame's top-left corner.
    window_.move(CentredIn(area, window_.size().grownBy(frame)));
}

QRect ScreenAreaOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const QScreen* screen = handle && handle->screen() ? handle->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace kit
