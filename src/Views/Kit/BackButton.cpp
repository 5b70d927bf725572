/*
 * Paints a back chevron and, under the pointer, a rounded background, leaving the click handling
 * to QAbstractButton. The enter and leave handlers only record the hover state and ask for a
 * repaint, and paintEvent() reads it.
 */
#include "Views/Kit/BackButton.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QPainter>

BackButton::BackButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Back"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BackButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BackButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitColors::textAt(palette(), 0.15));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // Centres the 20-pixel symbol: at the hinted 40 by 32 it starts at (10, 6). The device pixel
    // ratio is passed along for the screen's scale.
    painter.drawPixmap(QPoint((width() - 20) / 2, (height() - 20) / 2),
                       Symbols::pixmap(QStringLiteral("chevron.left"), palette().color(QPalette::WindowText),
                                       20, devicePixelRatioF()));
}
