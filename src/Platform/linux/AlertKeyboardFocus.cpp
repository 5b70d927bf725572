/*
 * Watches mouse presses across the whole application and, when one lands in the alert's window or
 * a widget inside it, lifts the flag that keeps the window from accepting focus and asks for its
 * activation.
 */
#include "Platform/linux/AlertKeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

AlertKeyboardFocus::AlertKeyboardFocus(QWidget& alert) : QObject(&alert), alert_(alert) {
    qApp->installEventFilter(this);
}

bool AlertKeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (const auto* widget = qobject_cast<const QWidget*>(watched);
            widget && widget->window() == &alert_) {
            takeFocus();
        }
    }
    // The press is passed on, so the button under the pointer still gets its click.
    return false;
}

void AlertKeyboardFocus::takeFocus() {
    QWindow* window = alert_.windowHandle();
    if (!window) {
        return;
    }
    if (window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        // Changed on the window itself: the widget's own flags would make it a new window.
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        alert_.overrideWindowFlags(alert_.windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
    }
    window->requestActivate();
}
