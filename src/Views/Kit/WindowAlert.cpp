/*
 * Builds the alert without showing it; it deletes itself on closing, so the caller's pointer must
 * not be used after that.
 */
#include "Views/Kit/WindowAlert.h"

QMessageBox* makeWindowAlert(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QWidget* parent, QMessageBox::StandardButtons buttons) {
    auto* alert = new QMessageBox(icon, title, text, buttons, parent);
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    return alert;
}
