#include "kit/centred_box.h"

#include <QApplication>

namespace kit {
namespace {
QWidget* ActiveWindow() {
    QWidget* window = QApplication::activeModalWidget();
    return window ? window : QApplication::activeWindow();
}
}  // namespace

CentredMessageBox::CentredMessageBox(Icon icon, const std::string& title, const std::string& text,
                                     StandardButtons buttons)
    : QMessageBox(icon, QString::fromStdString(title), QString::fromStdString(text), buttons, ActiveWindow()),
      owner_(parentWidget()),
      centring_(*this, [this] { return owner_ ? owner_->frameGeometry() : ScreenAreaOf(*this); }) {
    setTextFormat(Qt::PlainText);
    setWindowModality(Qt::ApplicationModal);
    // Placed by the kit from the start, so Qt's own placement, which guesses the
    // frame's size, never applies.
    centring_.Start();
}

bool CentredMessageBox::event(QEvent* event) {
    const bool result = QMessageBox::event(event);
    centring_.After(*event);
    return result;
}

}  // namespace kit
