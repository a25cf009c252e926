// The kit's message boxes over QMessageBox. They are owned by the active window (so
// centred over it and modal to the program) and work before any window exists.
#include "kit/msgbox.h"

#include "kit/centred_box.h"
#include "kit/rt_application.h"

namespace kit {
namespace {
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const std::string& text,
                                    const std::string& title, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    rt::EnsureApplication();
    CentredMessageBox box(icon, title, text, buttons);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

bool MSGYESNO(const std::string& text, const std::string& title) {
    return showBox(QMessageBox::Question, text, title, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Yes) == QMessageBox::Yes;
}

void NMSGBOX(const std::string& text, const std::string& title) {
    showBox(QMessageBox::Warning, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

void MSGALERT(const std::string& text, const std::string& title) { NMSGBOX(text, title); }

}  // namespace kit
