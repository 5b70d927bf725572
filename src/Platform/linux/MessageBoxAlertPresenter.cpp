#include "Platform/linux/MessageBoxAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {
QMessageBox::Icon iconFor(AlertStyle style) {
    switch (style) {
    case AlertStyle::critical:
        return QMessageBox::Critical;
    case AlertStyle::warning:
        return QMessageBox::Warning;
    case AlertStyle::informational:
        break;
    }
    return QMessageBox::Information;
}
} // namespace

int MessageBoxAlertPresenter::runModal(const AlertRequest& request) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("parlavinetto"));
    box.setIcon(iconFor(request.style));
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : request.buttons) {
        buttons.push_back(
            box.addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    }
    if (request.floating) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.show();
        box.raise();
        box.activateWindow();
    }
    box.exec();
    for (size_t index = 0; index < buttons.size(); ++index) {
        if (box.clickedButton() == buttons[index]) {
            return int(index);
        }
    }
    return -1;
}
