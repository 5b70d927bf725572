#pragma once

// A container that reports each time it comes on screen (shown by the program, not when the
// window is merely restored), for controls that must look at their stored value then.

#include <QShowEvent>
#include <QWidget>

class AppearingWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    void appeared();

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!event->spontaneous()) {
            Q_EMIT appeared();
        }
    }
};
