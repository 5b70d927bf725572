/*
 * Draws a row of raised key caps and animates their common scale. pulse() restarts the animation,
 * each of its values lands in scale_ and asks for a repaint, and paintEvent() draws the row at
 * that scale around the widget's centre. capWidth() and capsSize() supply the measures for both
 * the size hint and the painting, so the two agree.
 */
#include "Views/Onboarding/KeyCapsView.h"

#include "Views/Kit/KitColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor gray(qreal level) {
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

KeyCapsView::KeyCapsView(QStringList labels, QWidget* parent) : QWidget(parent), labels_(std::move(labels)) {
    setAccessibleName(labels_.join(u'+'));
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // Up to 1.05 and back within 0.3 s, overshooting a little like a spring.
    animation_.setDuration(300);
    // The keys are fractions of the 300 ms: 1.05 is reached at 105 ms, a slight undershoot to 0.99
    // at 210 ms, and rest at 300 ms. Ending at exactly 1.0 leaves the row at its normal size.
    animation_.setKeyValueAt(0.0, 1.0);
    animation_.setKeyValueAt(0.35, largest);
    animation_.setKeyValueAt(0.7, 0.99);
    animation_.setKeyValueAt(1.0, 1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCapsView::pulse() {
    // Starting an animation that is already running does nothing in Qt, so it is stopped first; a
    // second pulse then begins again from the start.
    animation_.stop();
    animation_.start();
}

int KeyCapsView::capWidth(const QString& label) const {
    if (label == QStringLiteral("Space")) {
        return 200;
    }
    // The text plus 32 pixels of margin, with a floor of 60 for one character and 100 for longer
    // names. A name 90 pixels wide gives 122, while one of 30 pixels gives 100.
    return std::max(label.size() > 1 ? 100 : 60, fontMetrics().horizontalAdvance(label) + 32);
}

QSize KeyCapsView::capsSize() const {
    int width = 0;
    for (const QString& label : labels_) {
        // The gap is added from the second cap on. "Ctrl", "Alt" and "Space" at widths 100, 100
        // and 200 come to 420 with two gaps of 10.
        width += capWidth(label) + (width > 0 ? gap : 0);
    }
    // The extra 5 is the distance by which the base sticks out below the cap's top face;
    // paintEvent() uses the same offset.
    return {width, capHeight + 5};
}

QSize KeyCapsView::sizeHint() const {
    // Computed from the largest scale, not the current one, so the layout does not move during a
    // pulse. The height is 65 * 1.05 cut to 68, plus 12, which makes 80.
    const QSize caps = capsSize();
    // Room for the pulse and the shadow.
    return {int(caps.width() * largest) + 8, int(caps.height() * largest) + 12};
}

void KeyCapsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize caps = capsSize();
    // The order matters: the origin goes to the widget's centre, then the scale applies, then the
    // row is shifted back by half its size. The row thus grows evenly to all sides instead of away
    // from the top left corner.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    painter.translate(-caps.width() / 2.0, -caps.height() / 2.0);
    const bool dark = KitColors::isDark(palette());
    int left = 0;
    for (const QString& label : labels_) {
        const QRectF top(left, 0, capWidth(label), capHeight);
        const QRectF base = top.translated(0, 5);
        QLinearGradient baseFill(base.bottomLeft(), base.topLeft());
        baseFill.setColorAt(0, gray(0.2));
        baseFill.setColorAt(1, gray(0.25));
        painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
        painter.setBrush(baseFill);
        // The base is painted first and the top face covers all but its lowest 5 pixels, which
        // gives the raised look. The half pixel inset keeps the one pixel outline inside the
        // rectangle.
        painter.drawRoundedRect(base.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QLinearGradient topFill(top.bottomLeft(), top.topLeft());
        topFill.setColorAt(0, gray(0.25));
        topFill.setColorAt(1, gray(0.35));
        QColor outline(Qt::white);
        outline.setAlphaF(dark ? 0.15f : 0.3f);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(topFill);
        painter.drawRoundedRect(top.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(Qt::white);
        // A wide key carries its name in the middle, the others at the bottom right.
        const bool wide = capWidth(label) >= 200;
        painter.drawText(wide ? top : top.adjusted(12, 0, -12, -12),
                         wide ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignBottom, label);
        left += capWidth(label) + gap;
    }
}
