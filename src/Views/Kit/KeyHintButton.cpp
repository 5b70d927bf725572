/*
 * Draws a push button with a dimmed shortcut hint before its label. The base class holds the label
 * as its text and so supplies the basic size, to which sizeHint() adds the hint and the gap.
 * paintEvent() lets the style draw the button without text, then draws both pieces as one centred
 * group.
 */
#include "Views/Kit/KeyHintButton.h"

#include <QPainter>
#include <QStyleOptionButton>

KeyHintButton::KeyHintButton(const QString& hint, const QString& label, QWidget* parent)
    : QPushButton(parent), hint_(hint) {
    setLabel(label);
}

void KeyHintButton::setLabel(const QString& label) {
    label_ = label;
    // Qt shows a doubled "&" as one plain character: "Save & close" is stored as "Save && close".
    // label_ keeps the single form for drawing.
    setText(QString(label).replace(u'&', QStringLiteral("&&")));
    setAccessibleName(label);
}

QSize KeyHintButton::sizeHint() const {
    QSize size = QPushButton::sizeHint();
    size.rwidth() += fontMetrics().horizontalAdvance(hint_) + gap;
    return size;
}

void KeyHintButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QFontMetrics metrics = fontMetrics();
    const int hintWidth = metrics.horizontalAdvance(hint_);
    const int total = hintWidth + gap + metrics.horizontalAdvance(label_);
    // With contents 200 wide, a hint of 30 and a label of 60, total is 96: the hint starts at 52
    // and the label at 52 + 30 + 6 = 88.
    const int left = contents.left() + (contents.width() - total) / 2;
    QColor color =
        option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    QColor dimmed = color;
    dimmed.setAlphaF(color.alphaF() * 0.5f);
    painter.setPen(dimmed);
    painter.drawText(QRect(left, contents.top(), hintWidth, contents.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, hint_);
    painter.setPen(color);
    painter.drawText(QRect(left + hintWidth + gap, contents.top(), contents.width(), contents.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, label_);
}
