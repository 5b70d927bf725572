#include "Platform/linux/AlertPlacement.h"

#include "Platform/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int gapPixels = 12;

// Before the window manager frames a window, the height of its title bar is not known.
int estimatedTitleBarHeight(const QWidget& widget) {
    return widget.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &widget) + 8;
}

bool isFramed(const QWidget& widget) {
    return widget.isVisible() && widget.frameGeometry() != widget.geometry();
}

bool staysOnTop(const QWidget& widget) {
    return widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
           (widget.windowHandle() && widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace

AlertPlacement::AlertPlacement(QWidget& alert) : QObject(&alert), alert_(alert) {
    alert_.setObjectName(QLatin1String(alertObjectName));
    qApp->installEventFilter(this);
}

void AlertPlacement::placeBeforeShowing() {
    alert_.adjustSize();
    const QScreen* screen = alert_.screen() ? alert_.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Where a dialog without a parent would stand: the middle of the screen.
    const QRect area = screen->availableGeometry();
    const int titleBar = estimatedTitleBarHeight(alert_);
    const QSize frame = alert_.size() + QSize(0, titleBar);
    alert_.move(area.center().x() - frame.width() / 2, area.center().y() - frame.height() / 2);
    keepClear();
}

QRect AlertPlacement::alertFrame() const {
    if (isFramed(alert_)) {
        return alert_.frameGeometry();
    }
    // Placed before it is framed, a window's frame stands where it was moved to, with the title
    // bar above its contents.
    return QRect(alert_.pos(), alert_.size() + QSize(0, estimatedTitleBarHeight(alert_)));
}

QRect AlertPlacement::coveredArea() const {
    QRect covered;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &alert_ && window->isVisible() && staysOnTop(*window) &&
            window->objectName() != QLatin1String(alertObjectName)) {
            covered |= window->frameGeometry();
        }
    }
    return covered;
}

void AlertPlacement::keepClear() {
    const QRect covered = coveredArea();
    if (covered.isEmpty()) {
        return;
    }
    const QScreen* screen = alert_.screen() ? alert_.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect frame = alertFrame();
    if (const auto corner = WindowPlacement::clearOf(frame, covered, area, gapPixels)) {
        if (*corner != frame.topLeft()) {
            alert_.move(*corner);
        }
        return;
    }
    // No room beside them: above them, then.
    if (QWindow* window = alert_.windowHandle();
        window && !window->flags().testFlag(Qt::WindowStaysOnTopHint)) {
        window->setFlag(Qt::WindowStaysOnTopHint, true);
    } else if (!window) {
        alert_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    alert_.raise();
}

bool AlertPlacement::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) {
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (!widget || !widget->isWindow() || !alert_.isVisible()) {
        return false;
    }
    // Once the window manager has framed the alert its real frame is known; an on-top window of
    // ours that shows or changes may cover it now.
    if (widget == &alert_ ||
        (staysOnTop(*widget) && widget->objectName() != QLatin1String(alertObjectName))) {
        // After the window has been raised or moved as it shows itself.
        if (!keepClearPending_) {
            keepClearPending_ = true;
            QTimer::singleShot(0, this, [this] {
                keepClearPending_ = false;
                keepClear();
            });
        }
    }
    return false;
}
