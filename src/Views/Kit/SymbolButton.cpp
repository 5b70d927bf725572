/*
 * Draws the whole button by hand, asking for a freshly tinted symbol at each paint, so a new
 * palette, state or colour needs no stored image to be renewed.
 */
#include "Views/Kit/SymbolButton.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString& symbol, const QString& accessibleName, int size, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size) {
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = color_.value_or(KitColors::secondary(palette()));
    if (isDown()) {
        color = color.darker(130);
    }
    if (!isEnabled()) {
        // The alpha is scaled rather than replaced, so a translucent colour keeps its proportion:
        // 0.8 becomes 0.4.
        color.setAlphaF(color.alphaF() * 0.5f);
    }
    painter.drawPixmap(QPoint((width() - size_) / 2, (height() - size_) / 2),
                       Symbols::pixmap(symbol_, color, size_, devicePixelRatioF()));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(KitColors::accent(palette()), 1.5));
        // Drawn one pixel inside the edge, because the pen reaches 0.75 to either side of its line
        // and would otherwise be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}
