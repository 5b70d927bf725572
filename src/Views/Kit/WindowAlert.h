#pragma once

// An alert over a window: its text shown as plain text (it may hold a name or an error from
// outside), window-modal, deleted once it closes. The caller adds the buttons and opens it.

#include <QMessageBox>

QMessageBox* makeWindowAlert(QMessageBox::Icon icon, const QString& title, const QString& text,
                             QWidget* parent, QMessageBox::StandardButtons buttons = QMessageBox::NoButton);
