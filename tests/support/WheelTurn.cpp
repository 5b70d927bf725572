#include "support/WheelTurn.h"

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace WheelTurn {

void over(QWidget* widget, int angle) {
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, widget->rect().center());
    QWidget* under = window->childAt(inWindow);
    under = under ? under : window;
    const QPointF position = under->mapFrom(window, inWindow);
    QWheelEvent wheel(position, under->mapToGlobal(position), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only a wheel from the window system goes on to the parents of a widget that leaves it; the
    // application sees it as one when it gets it directly (sendEvent would make it a sent one).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(under, &wheel);
    QApplication::processEvents();
}

} // namespace WheelTurn
