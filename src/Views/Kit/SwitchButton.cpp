/*
 * Draws the switch from the checked, enabled and focus states that QAbstractButton keeps, holding
 * none of its own. All measures follow from the widget's size.
 */
#include "Views/Kit/SwitchButton.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>

SwitchButton::SwitchButton(const QString& accessibleName, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 pixels left around the track are where the focus ring goes.
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? KitColors::accent(palette()) : KitColors::textAt(palette(), 0.25);
    if (!isEnabled()) {
        // Scales the alpha instead of replacing it, so transparency already in the colour is kept.
        fill.setAlphaF(fill.alphaF() * 0.45f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 4;
    // At 40 by 24 the track runs from x = 2 to 38 and the knob is 16 wide, so its left edge is at
    // 4 when off and 20 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    QColor knobColor = QColor(Qt::white);
    if (!isEnabled()) {
        knobColor.setAlphaF(0.7f);
    }
    painter.setBrush(knobColor);
    painter.setPen(QPen(KitColors::textAt(palette(), 0.2), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

    if (hasFocus()) {
        QColor ring = KitColors::accent(palette());
        ring.setAlphaF(0.5f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 2));
        // The ring's path lies 1 pixel outside the track, so its radius grows by 1 to keep the
        // curves parallel.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 1, radius + 1);
    }
}
