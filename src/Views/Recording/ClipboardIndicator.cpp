/*
 * Paints the badge from two numbers, widening_ for the plate's width and wordsOpacity_ for the
 * text, and animates each on its own. Pointer events go through setHovered, which starts or stops
 * the animations; their ticks write the numbers and ask for a new layout or a repaint. sizeHint
 * and paintEvent only read them, so the layout gives the badge its width and the painting follows
 * whatever size it received.
 */
#include "Views/Recording/ClipboardIndicator.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <cmath>

namespace {

const QString words = QStringLiteral("Clipboard text found");
constexpr int wordsGap = 4;

// A viewfinder's four corners around three lines of text.
void drawViewfinder(QPainter& painter, const QRectF& box, const QColor& color) {
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // All measures scale with the box. For a box 14 wide, each corner arm is 4.2 long and the text
    // lines begin 3.92 from the left.
    const qreal corner = box.width() * 0.3;
    const QPointF topLeft = box.topLeft(), topRight = box.topRight();
    const QPointF bottomLeft = box.bottomLeft(), bottomRight = box.bottomRight();
    painter.drawPolyline(QPolygonF{{topLeft + QPointF(0, corner), topLeft, topLeft + QPointF(corner, 0)}});
    painter.drawPolyline(QPolygonF{{topRight - QPointF(corner, 0), topRight, topRight + QPointF(0, corner)}});
    painter.drawPolyline(
        QPolygonF{{bottomLeft - QPointF(0, corner), bottomLeft, bottomLeft + QPointF(corner, 0)}});
    painter.drawPolyline(
        QPolygonF{{bottomRight - QPointF(corner, 0), bottomRight, bottomRight - QPointF(0, corner)}});
    const qreal inset = box.width() * 0.28;
    for (const qreal fraction : {0.35, 0.5, 0.65}) {
        const qreal y = box.top() + box.height() * fraction;
        // The last line ends earlier, like the end of a paragraph: in a box 14 wide it stops at
        // about 7.7 and the others at about 10.1. The exact comparison works because the fraction
        // is a copy of the same literal.
        const qreal right = fraction == 0.65 ? box.right() - inset * 1.6 : box.right() - inset;
        painter.drawLine(QPointF(box.left() + inset, y), QPointF(right, y));
    }
}

QVariantAnimation* easeIn(int durationMs, QObject* owner) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::InQuad);
    return animation;
}

} // namespace

ClipboardIndicator::ClipboardIndicator(QWidget* parent)
    : QWidget(parent), widthChange_(easeIn(widthChangeMs, this)), wordsFade_(easeIn(wordsFadeMs, this)),
      wordsAppearance_(new QSequentialAnimationGroup(this)) {
    setToolTip(QStringLiteral("Selected text included in context"));
    setAccessibleName(words);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(widthChange_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        widening_ = value.toReal();
        // The width comes from sizeHint under a fixed policy, so each tick has to tell the layout
        // that the hint changed; a repaint alone would leave the old width.
        updateGeometry();
        update();
    });
    wordsFade_->setStartValue(0.0);
    wordsFade_->setEndValue(1.0);
    connect(wordsFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        wordsOpacity_ = value.toReal();
        update();
    });
    // The pause and the fade form one sequence, so a single stop() also cancels words that have
    // not begun to appear.
    wordsAppearance_->addPause(wordsDelayMs);
    wordsAppearance_->addAnimation(wordsFade_);
}

bool ClipboardIndicator::isAnimating() const {
    return widthChange_->state() == QAbstractAnimation::Running ||
           wordsAppearance_->state() == QAbstractAnimation::Running;
}

QSize ClipboardIndicator::sizeHint() const {
    const qreal wordsWidth = wordsGap + fontMetrics().horizontalAdvance(words);
    const int contentHeight = std::max(symbolSize, fontMetrics().height());
    // With words 130 wide and a font 16 high, the badge is 8 + 14 + 0 + 8 = 30 wide at rest, 97 at
    // a widening of 0.5 and 164 when open, and 4 + 16 + 4 = 24 high. Rounding up keeps a fraction
    // of a pixel from cutting the text.
    return {8 + symbolSize + static_cast<int>(std::ceil(widening_ * wordsWidth)) + 8, 4 + contentHeight + 4};
}

void ClipboardIndicator::setHovered(bool hovered) {
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    widthChange_->stop();
    // Starting from the present value lets a reversal go on without a jump: if the pointer leaves
    // at 0.4, the plate runs from 0.4 to 0, again over the full 350 ms.
    widthChange_->setStartValue(widening_);
    widthChange_->setEndValue(hovered ? 1.0 : 0.0);
    widthChange_->start();
    wordsAppearance_->stop();
    if (hovered) {
        wordsAppearance_->start();
    } else {
        // Stopping the sequence leaves the opacity where it was, so it is set to 0 by hand.
        wordsOpacity_ = 0;
        update();
    }
}

void ClipboardIndicator::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void ClipboardIndicator::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

// Hidden, the badge comes back at rest, as made anew.
void ClipboardIndicator::hideEvent(QHideEvent* event) {
    // The animations stop before the values are reset, since a later tick would overwrite them.
    widthChange_->stop();
    wordsAppearance_->stop();
    hovered_ = false;
    widening_ = 0;
    wordsOpacity_ = 0;
    updateGeometry();
    QWidget::hideEvent(event);
}

void ClipboardIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor foreground = palette().color(QPalette::WindowText);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(plate, KitColors::textAt(palette(), 0.15));
    const QRectF symbol(8, (height() - symbolSize) / 2.0, symbolSize, symbolSize);
    drawViewfinder(painter, symbol, foreground);
    if (wordsOpacity_ > 0) {
        // Set after the plate and the symbol are drawn, so only the words fade. Their left edge
        // moves with the opacity, from 22 to 26.
        painter.setOpacity(wordsOpacity_);
        painter.setPen(foreground);
        // The words keep their place while the plate widens; the plate clips what is not in yet.
        const qreal wordsLeft = symbol.right() + wordsGap * wordsOpacity_;
        painter.drawText(QRectF(wordsLeft, 0, width() - wordsLeft, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, words);
    }
}
