/*
 * Shows a tray icon and turns its activations into signals or into opening a menu. What setMenu()
 * stored decides which: while a menu is attached, handleActivation() emits neither signal.
 */
#include "Platform/linux/TrayStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

TrayStatusItem::TrayStatusItem(QObject* parent) : StatusItem(parent) {
    connect(&tray_, &QSystemTrayIcon::activated, this, &TrayStatusItem::handleActivation);
}

void TrayStatusItem::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    if (menu_) {
        // The tray opens an attached menu on a right click itself; a left click opens it too.
        if (reason == QSystemTrayIcon::Trigger) {
            popUpMenu(menu_);
        }
        return;
    }
    if (reason == QSystemTrayIcon::Trigger) {
        // Ctrl with a left click counts as a context click. The activation carries no modifiers,
        // so the keyboard is asked for its present state.
        if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier)) {
            Q_EMIT contextClicked();
        } else {
            Q_EMIT clicked();
        }
    } else if (reason == QSystemTrayIcon::Context) {
        Q_EMIT contextClicked();
    }
}

void TrayStatusItem::setIcon(const QIcon& icon) {
    tray_.setIcon(icon);
}

void TrayStatusItem::setMenu(QMenu* menu) {
    // The QPointer turns null when the menu is deleted, and clicks then emit signals again.
    menu_ = menu;
    tray_.setContextMenu(menu);
}

void TrayStatusItem::popUpMenu(QMenu* menu) {
    if (menu) {
        menu->popup(QCursor::pos());
    }
}

void TrayStatusItem::show() {
    tray_.show();
}

bool TrayStatusItem::isStatusAreaAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
