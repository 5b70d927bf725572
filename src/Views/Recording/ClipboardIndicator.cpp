#include "Views/Recording/ClipboardIndicator.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QString words = QStringLiteral("Clipboard text found");
constexpr int wordsGap = 6;

// A viewfinder's four corners around three lines of text.
void drawViewfinder(QPainter& painter, const QRectF& box, const QColor& color) {
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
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
        const qreal right = fraction == 0.65 ? box.right() - inset * 1.6 : box.right() - inset;
        painter.drawLine(QPointF(box.left() + inset, y), QPointF(right, y));
    }
}

} // namespace

ClipboardIndicator::ClipboardIndicator(QWidget* parent) : QWidget(parent) {
    setToolTip(QStringLiteral("Selected text included in context"));
    setAccessibleName(words);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    wordsDelay_.setSingleShot(true);
    wordsDelay_.setInterval(350);
    connect(&wordsDelay_, &QTimer::timeout, this, [this] { setWordsShown(true); });
}

QSize ClipboardIndicator::sizeHint() const {
    const int wordsWidth = showsWords_ ? wordsGap + fontMetrics().horizontalAdvance(words) : 0;
    const int contentHeight = std::max(symbolSize, fontMetrics().height());
    return {8 + symbolSize + wordsWidth + 8, 4 + contentHeight + 4};
}

void ClipboardIndicator::setWordsShown(bool shown) {
    if (shown != showsWords_) {
        showsWords_ = shown;
        updateGeometry();
        update();
    }
}

void ClipboardIndicator::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    wordsDelay_.start();
    QWidget::enterEvent(event);
}

void ClipboardIndicator::leaveEvent(QEvent* event) {
    hovered_ = false;
    wordsDelay_.stop();
    setWordsShown(false);
    QWidget::leaveEvent(event);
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
    if (showsWords_) {
        painter.setPen(foreground);
        painter.drawText(
            QRectF(symbol.right() + wordsGap, 0, width() - symbol.right() - wordsGap - 8, height()),
            Qt::AlignVCenter | Qt::AlignLeft, words);
    }
}
