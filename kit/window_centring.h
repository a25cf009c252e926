// Kit-internal: a top-level window placed centred in an area of the screen, to the
// pixel: the whole decorated window once a window manager has framed it, the client
// area while there is no frame (no window manager, or not yet known before the first
// show). A window manager frames a window only once it is shown; the frame's size is
// known from then on, and the window is placed again, once.
#pragma once

#include <QRect>
#include <functional>

class QEvent;
class QWidget;

namespace kit {

class WindowCentring {
public:
    // `area`: the area to centre in, asked each time the window is placed.
    WindowCentring(QWidget& window, std::function<QRect()> area);

    // Places the window now and again while its size or its frame becomes known.
    void Start();
    // For the window's event(): call after its base class has handled `event`.
    void After(const QEvent& event);

private:
    void Place();

    QWidget& window_;
    std::function<QRect()> area_;
    bool centring_ = false;
};

// The available area of the screen `window` is on (the primary screen's before it is
// on one); empty when there is no screen.
QRect ScreenAreaOf(const QWidget& window);

}  // namespace kit
