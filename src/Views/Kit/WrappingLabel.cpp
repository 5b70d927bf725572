/*
 * Lays out and paints a label's text itself instead of leaving it to QLabel. The size methods and
 * paintEvent() share layOut(), so the height promised to the layout comes from the same line
 * breaking as the text on screen.
 */
#include "Views/Kit/WrappingLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

namespace {
// The narrowest the label gets: a few characters a line.
constexpr int minimumCharacters = 8;
} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // This flag is what makes layouts ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Fills the caller's layout with lines and returns the widest line's width and the total height.
// paintEvent() goes on to draw that same layout, while the size methods use only the measurements.
// A negative width leaves the line width unset.
QSizeF WrappingLabel::layOut(QTextLayout& layout, qreal width) const {
    QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()));
    // A word longer than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(text());
    layout.setFont(font());
    layout.setTextOption(option);
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (width >= 0) {
            line.setLineWidth(width);
        }
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

int WrappingLabel::heightForWidth(int width) const {
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    // Margins wider than the label would make the width negative, which layOut() takes as no
    // limit: 10 less 8 and 8 is -6, so 1 is used.
    const qreal lines = layOut(layout, qMax(1, width - margins.left() - margins.right())).height();
    // Rounded up, so that a fraction of a pixel does not cut the last line.
    return int(std::ceil(lines)) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const {
    QTextLayout layout;
    const QSizeF lines = layOut(layout, -1);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(lines.width())), int(std::ceil(lines.height()))) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// One line high and eight average characters wide: at 7 pixels a character that is 56, plus the
// margins.
QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * minimumCharacters + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    QTextLayout layout;
    const QSizeF lines = layOut(layout, area.width());
    qreal top = area.top();
    // Only the vertical place is settled here; the horizontal one is already in the layout's
    // option. An area 60 high with 34 of text starts 13 down; without either flag the text stays
    // at the top.
    if (alignment() & Qt::AlignVCenter) {
        top += (area.height() - lines.height()) / 2;
    } else if (alignment() & Qt::AlignBottom) {
        top += area.height() - lines.height();
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
