#include "Platform/linux/TrayStatusItem.h"

TrayStatusItem::TrayStatusItem(QObject* parent) : StatusItem(parent) {
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            Q_EMIT clicked();
        }
    });
}

void TrayStatusItem::setIcon(const QIcon& icon) {
    tray_.setIcon(icon);
}

void TrayStatusItem::setMenu(QMenu* menu) {
    tray_.setContextMenu(menu);
}

void TrayStatusItem::show() {
    tray_.show();
}

bool TrayStatusItem::isStatusAreaAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
