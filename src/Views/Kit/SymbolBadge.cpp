/*
 * Paints the badge from back to front: an offset shadow, a rounded square with a vertical
 * gradient, then the symbol's pixmap in a contrasting colour. The palette only decides between the
 * light and the dark set; the colours themselves are fixed here.
 */
#include "Views/Kit/SymbolBadge.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

void paintSymbolBadge(QPainter& painter, const QRectF& square, const QString& symbol, const QPalette& palette,
                      qreal devicePixelRatio) {
    const bool dark = KitColors::isDark(palette);
    QPainterPath shadow;
    shadow.addRoundedRect(square.translated(0, 2), 5, 5);
    painter.fillPath(shadow, QColor(0, 0, 0, dark ? 90 : 50));
    // The platform's gradient of one colour: a little lighter at the top.
    QColor top = dark ? QColor(Qt::white) : QColor(64, 64, 64);
    QColor bottom = dark ? QColor(205, 205, 205) : QColor(Qt::black);
    top.setAlphaF(0.75f);
    bottom.setAlphaF(0.75f);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    QPainterPath squarePath;
    squarePath.addRoundedRect(square, 5, 5);
    painter.fillPath(squarePath, gradient);
    const QColor symbolColor = dark ? QColor(Qt::black) : QColor(Qt::white);
    // A sixth of the width stays free on each side: a square of 24 gives an inset of 4 and a
    // symbol of 24 - 2 * 4 = 16 logical pixels. The height is not consulted, so the symbol is
    // centred only in a true square.
    const int inset = qRound(square.width() / 6);
    painter.drawPixmap(
        square.topLeft() + QPointF(inset, inset),
        Symbols::pixmap(symbol, symbolColor, qRound(square.width()) - 2 * inset, devicePixelRatio));
}
