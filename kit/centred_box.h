// Kit-internal: the message box of the kit's boxes and of the error dialog. It is owned
// by the active window (the active modal one first), so modal over it, and opens
// centred over that window's frame as a kit dialog opens centred on the screen; on the
// screen when no window is active. Plain text; modal to the whole program.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <string>

#include "kit/window_centring.h"

namespace kit {

class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const std::string& title, const std::string& text,
                      StandardButtons buttons = NoButton);

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> owner_;
    WindowCentring centring_;
};

}  // namespace kit
