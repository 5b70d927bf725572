/*
 * Draws a shortcut's text on a small rounded plate sized to fit it. By default mouse events pass
 * through to the parent; once made clickable, the cap takes left clicks for itself and emits
 * clicked().
 */
#include "Views/Recording/KeyCap.h"

#include "Views/Kit/KitColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KeyCap::KeyCap(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    QFont capFont = font();
    capFont.setPixelSize(12);
    setFont(capFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void KeyCap::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    label_ = label;
    setAccessibleName(label);
    // The width follows the text, so the layout needs the new hint as well as a repaint.
    updateGeometry();
    update();
}

void KeyCap::setClickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize KeyCap::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(label_) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(plate, KitColors::textAt(palette(), 0.1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

void KeyCap::mousePressEvent(QMouseEvent* event) {
    // A clickable cap keeps its press, so the click is its own and not its container's.
    if (clickable_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    // The base class ignores the press, so Qt offers it to the parent, and a plain cap on a
    // HoverPlate counts as part of that button.
    QWidget::mousePressEvent(event);
}

void KeyCap::mouseReleaseEvent(QMouseEvent* event) {
    // The release arrives here even if the pointer was dragged off after the press; the position
    // test then drops the click.
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
