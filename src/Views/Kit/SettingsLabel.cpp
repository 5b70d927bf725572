/*
 * Paints a sidebar row by hand, while QAbstractButton supplies clicking, checking and keyboard
 * handling. Each paint reads the checked, pressed and focus states from the base class, and hover
 * from a flag kept by the enter and leave events. sizeHint() and paintEvent() work out the same
 * arrangement separately, so a change to the spacing must be made in both.
 */
#include "Views/Kit/SettingsLabel.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolBadge.h"
#include "Views/Kit/Symbols.h"

#include <QPainter>

namespace {
constexpr int squareSize = 24;
constexpr int horizontalPadding = 8;
constexpr int nameGap = 10;
} // namespace

SettingsLabel::SettingsLabel(const QString& name, const QString& symbol, bool opensWindow, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), opensWindow_(opensWindow) {
    setText(name);
    setAccessibleName(name);
    // A row that opens a window can't be checked, so isChecked() stays false and it never gets the
    // selected tint.
    setCheckable(!opensWindow);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Measuring and drawing both take the enlarged font from here, so the width asked for fits the
// name; 10 points become 12.
QFont SettingsLabel::nameFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return font;
}

QSize SettingsLabel::sizeHint() const {
    const QFontMetrics metrics(nameFont());
    // A name 60 wide gives 16 + 24 + 10 + 60 = 110, or 134 with an arrow: its 24 are the 14 of the
    // symbol and a gap of 10.
    const int width = horizontalPadding * 2 + squareSize + nameGap + metrics.horizontalAdvance(text()) +
                      (opensWindow_ ? 24 : 0);
    return {width, qMax(squareSize, metrics.height()) + 12};
}

void SettingsLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const bool selected = isChecked();

    // A fill takes precedence over the focus outline, so a selected row shows the focus by a
    // stronger tint instead, 0.35 against 0.25.
    if (selected || hovered_ || isDown()) {
        QColor background = selected ? KitColors::accent(colors) : KitColors::textAt(colors, 0.08);
        if (selected) {
            background.setAlphaF(hasFocus() ? 0.35f : 0.25f);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
    } else if (hasFocus()) {
        painter.setPen(QPen(KitColors::accent(colors), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
    }

    paintSymbolBadge(painter,
                     QRectF(horizontalPadding, (height() - squareSize) / 2.0, squareSize, squareSize),
                     symbol_, colors, devicePixelRatioF());

    painter.setFont(nameFont());
    painter.setPen(colors.color(QPalette::WindowText));
    const int textLeft = horizontalPadding + squareSize + nameGap;
    const int arrowSpace = opensWindow_ ? 24 : 0;
    // In a row 200 wide with an arrow, the text starts at 8 + 24 + 10 = 42 and gets 200 - 42 - 8 -
    // 24 = 126; a longer name ends in an ellipsis.
    const QRect textRect(textLeft, 0, width() - textLeft - horizontalPadding - arrowSpace, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    if (opensWindow_) {
        painter.drawPixmap(QPoint(width() - horizontalPadding - 14, (height() - 14) / 2),
                           Symbols::pixmap(QStringLiteral("arrow.up.forward"),
                                           colors.color(QPalette::WindowText), 14, devicePixelRatioF()));
    }
}
