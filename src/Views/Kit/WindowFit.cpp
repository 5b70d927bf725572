/*
 * Sizes a window to its screen's available area and centres it there; without a screen it is only
 * resized.
 */
#include "Views/Kit/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowFit {

void resizeToFit(QWidget* window, QSize wanted) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    // Room for the window manager's frame around the window.
    const QSize room = available.size() - QSize(16, 48);
    // The minimum size comes last and so wins over the room. An available area of 1280x720 leaves
    // 1264x672: a wanted 1400x600 becomes 1264x600, placed 8 from the left and 60 from the top.
    const QSize size = wanted.boundedTo(room).expandedTo(window->minimumSize());
    window->resize(size);
    window->move(available.left() + (available.width() - size.width()) / 2,
                 available.top() + (available.height() - size.height()) / 2);
}

} // namespace WindowFit
