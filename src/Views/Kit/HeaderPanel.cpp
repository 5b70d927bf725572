/*
 * Fills the widget's whole area, with corners of 8, in the text colour at 6 % opacity.
 */
#include "Views/Kit/HeaderPanel.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

void HeaderPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, KitColors::textAt(palette(), 0.06));
}
