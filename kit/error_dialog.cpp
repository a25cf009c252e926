/*
 * Shows the critical error box with Quit always and Retry or Default only when allowed, then turns
 * the clicked button into an ErrorChoice.
 */
#include "kit/error_dialog.h"

#include <QPushButton>

#include "kit/centred_box.h"

namespace kit {

ErrorChoice ShowErrorDialog(const std::string& title, const std::string& text, bool canRetry,
                            bool canDefault) {
    CentredMessageBox box(QMessageBox::Critical, title, text);
    QPushButton* retry = canRetry ? box.addButton(QStringLiteral("&Retry"), QMessageBox::AcceptRole)
                                  : nullptr;
    QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
    QPushButton* fallback =
        canDefault ? box.addButton(QStringLiteral("&Default"), QMessageBox::ActionRole) : nullptr;
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);  // Esc and the close box answer "&Quit"
    box.exec();
    QAbstractButton* chosen = box.clickedButton();
    // Buttons not offered are null; checking them first keeps a null clicked button from matching
    // one, so any other answer falls through to Quit.
    if (retry && chosen == retry) return ErrorChoice::Retry;
    if (fallback && chosen == fallback) return ErrorChoice::Default;
    return ErrorChoice::Quit;
}

}  // namespace kit
