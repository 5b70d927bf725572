/*
 * Keeps two reasons for being lit, the pointer and an outside highlight, and paints the plate
 * while either holds. Clicks come from QAbstractButton; the look comes from the child widgets,
 * whose layout also decides the size.
 */
#include "Views/Recording/HoverPlate.h"

#include "Views/Kit/KitColors.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

HoverPlate::HoverPlate(qreal cornerRadius, QWidget* parent)
    : QAbstractButton(parent), cornerRadius_(cornerRadius) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void HoverPlate::setHighlighted(bool highlighted) {
    if (highlighted != highlighted_) {
        highlighted_ = highlighted;
        update();
    }
}

void HoverPlate::setHovered(bool hovered) {
    // The permission is asked only on entry, so leaving always puts the light out. The signal
    // below reports the pointer itself, even when the light was refused.
    const bool lit = hovered && (!hoverAllowed_ || hoverAllowed_());
    if (lit != hovered_) {
        hovered_ = lit;
        update();
    }
    Q_EMIT hoverChanged(hovered);
}

void HoverPlate::paintEvent(QPaintEvent*) {
    if (!isLit()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(plate, KitColors::textAt(palette(), 0.1));
}

void HoverPlate::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void HoverPlate::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

QSize HoverPlate::sizeHint() const {
    // An invalid size tells the parent layout that there is no preference.
    return layout() ? layout()->sizeHint() : QSize();
}

QSize HoverPlate::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize();
}
