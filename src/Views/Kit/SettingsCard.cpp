#include "Views/Kit/SettingsCard.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

SettingsCard::SettingsCard(QWidget* parent) : QFrame(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the bounds: the card is as large as its padded content.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);
    painter.fillPath(path, KitColors::textAt(palette(), 0.05));
    painter.setPen(QPen(KitColors::textAt(palette(), 0.25), 1));
    painter.drawPath(path);
}
