/*
 * Builds and paints a chip: its child widgets are set up once in the constructor, and the
 * background is drawn beneath them at each paint. The chip changes no mode itself; ActivationView
 * connects to its remove button and does the removing.
 */
#include "Views/ModeEditor/ActivationChipView.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal cornerRadius = 8;
} // namespace

ActivationChipView::ActivationChipView(const QString& text, QWidget* parent)
    : QFrame(parent),
      remove_(new SymbolButton(QStringLiteral("xmark.circle.fill"), tr("Remove %1").arg(text), 14, this)) {
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    remove_->setColor(KitColors::textAt(palette(), 0.5));
    remove_->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(remove_);
}

void ActivationChipView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset centres the outline, 1 wide, on pixel middles: a chip 100 wide gets a
    // path from 0.5 to 99.5, so the stroke covers 0 to 100 and no side is clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, KitColors::textAt(palette(), 0.06));
    painter.setPen(QPen(KitColors::textAt(palette(), 0.35), 1));
    painter.drawPath(shape);
}
