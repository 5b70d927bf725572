/*
 * Hosts the recording view in a frameless window, keeps that window inside one screen's available
 * area and takes the keyboard only while the mode switcher is open. The present calls record the
 * area and tell the view its height; later resizes and moves are checked against the same area.
 * Showing, hiding and toggling the switcher all lead to the keyboard hold, which is retried on a
 * timer until the platform grants it or the tries run out. Keys that arrive go to the view first.
 */
#include "Views/Recording/RecordingWindow.h"

#include "Views/Kit/KitColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int cornerRadius = 16;
// A window that is being mapped cannot hold the keyboard yet: a few tries, 50 ms apart.
constexpr int holdAttemptLimit = 20;

} // namespace

// showChangeMode_ is declared before view_, so it is read from the context before the context is
// moved into the view.
RecordingWindow::RecordingWindow(RecordingViewContext context)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      showChangeMode_(context.showChangeMode), view_(new RecordingView(std::move(context), this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("parlavinetto recording"));
    setObjectName(QStringLiteral("RecordingWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to the layout's size hint, so it grows and shrinks with the view, and each
    // change comes back through resizeEvent().
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    holdRetry_.setInterval(50);
    connect(&holdRetry_, &QTimer::timeout, this, &RecordingWindow::tryHoldKeyboard);
    connect(view_, &RecordingView::modeSwitchViewShownChanged, this, &RecordingWindow::updateKeyboardHold);
}

void RecordingWindow::present() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        adjustSize();
        show();
        raise();
        return;
    }
    presentIn(screen->availableGeometry());
}

// The order matters: the view needs the height before adjustSize() measures it, and the centring
// needs the resulting width. In an area of 1920 by 1080 at the origin, a window 600 wide lands at
// x 659 and y 216.
void RecordingWindow::presentIn(const QRect& area) {
    area_ = area;
    view_->setAvailableHeight(area.height());
    adjustSize();
    move(area.center().x() - width() / 2, area.top() + area.height() / 5);
    keepInsideArea();
    show();
    raise();
}

void RecordingWindow::keepInsideArea() {
    if (!area_.isValid()) {
        return;
    }
    // QRect's right() and bottom() are the last pixel inside, hence the + 1. The inner max covers
    // a window larger than the area: std::clamp needs an upper bound no lower than the lower one,
    // and the window then sits at the left or top edge.
    const int x = std::clamp(this->x(), area_.left(), std::max(area_.left(), area_.right() + 1 - width()));
    const int y = std::clamp(this->y(), area_.top(), std::max(area_.top(), area_.bottom() + 1 - height()));
    if (x != this->x() || y != this->y()) {
        move(x, y);
    }
}

void RecordingWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Dragged onto another screen: that screen's area holds it from now on.
    if (area_.isValid() && !area_.contains(geometry().center())) {
        // The centre decides which screen owns the window. Where no screen lies under it, the
        // previous area stays in force.
        if (const QScreen* screen = QGuiApplication::screenAt(geometry().center())) {
            area_ = screen->availableGeometry();
            view_->setAvailableHeight(area_.height());
        }
    }
}

void RecordingWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(background, palette().color(QPalette::Window));
}

void RecordingWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A longer text or another section makes it taller: it moves up as far as it must.
    keepInsideArea();
    // Without a compositor the corners outside the rounded background are cut away.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // A mask is not antialiased, and it depends on the size, so it is rebuilt at each resize.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void RecordingWindow::keyPressEvent(QKeyEvent* event) {
    if (view_->handleSwitcherKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordingWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && windowHandle()) {
        // The window system carries out the drag from here on; the new positions arrive through
        // moveEvent().
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RecordingWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateKeyboardHold();
}

void RecordingWindow::hideEvent(QHideEvent* event) {
    releaseKeyboardHold();
    QWidget::hideEvent(event);
}

// The hold needs both an open switcher and a visible window. Either can change first, so the
// switcher's signal and showEvent() both come here, and each time the count of tries starts
// afresh.
void RecordingWindow::updateKeyboardHold() {
    if (view_->showModeSwitchView() && isVisible()) {
        holdAttempts_ = 0;
        tryHoldKeyboard();
    } else {
        releaseKeyboardHold();
    }
}

void RecordingWindow::tryHoldKeyboard() {
    // The timer may fire after the switcher closed or the window hid; the condition is checked
    // again so that a late tick takes no grab.
    if (!view_->showModeSwitchView() || !isVisible()) {
        holdRetry_.stop();
        return;
    }
    grabKeyboard();
    // Without a native window there is nothing to ask the platform for, and that counts as held.
    const bool held = !windowHandle() || windowHandle()->setKeyboardGrabEnabled(true);
    // Set even when the platform refused, because grabKeyboard() has already been called and needs
    // its releaseKeyboard().
    holdsKeyboard_ = true;
    // The first try is immediate and counts, so 20 tries end after about 950 ms.
    if (held || ++holdAttempts_ >= holdAttemptLimit) {
        holdRetry_.stop();
    } else if (!holdRetry_.isActive()) {
        holdRetry_.start();
    }
}

void RecordingWindow::releaseKeyboardHold() {
    // Stopping the timer first keeps a pending retry from grabbing again; the flag makes repeated
    // releases harmless.
    holdRetry_.stop();
    if (holdsKeyboard_) {
        releaseKeyboard();
        holdsKeyboard_ = false;
    }
}
