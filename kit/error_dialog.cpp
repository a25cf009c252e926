#include "kit/error_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kit {

ErrorChoice ShowErrorDialog(const std::string& title, const std::string& text, bool canRetry,
                            bool canDefault) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* retry = canRetry ? box.addButton(QStringLiteral("&Retry"), QMessageBox::AcceptRole)
                                  : nullptr;
    QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
    QPushButton* fallback =
        canDefault ? box.addButton(QStringLiteral("&Default"), QMessageBox::ActionRole) : nullptr;
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);  // Esc and the close box answer "&Quit"
    box.exec();
    QAbstractButton* chosen = box.clickedButton();
    if (retry && chosen == retry) return ErrorChoice::Retry;
    if (fallback && chosen == fallback) return ErrorChoice::Default;
    return ErrorChoice::Quit;
}

}  // namespace kit
