/*
 * Draws a template tile by hand and animates its border. Selection and pointer changes set a flag
 * and call fadeBorder(), which runs the animation from the opacity on screen to the one
 * borderOpacity() asks for; each step stores its value in shownOpacity_ and repaints. The size
 * hints and the painting use the same margins and font, so the measured room fits the drawn name.
 */
#include "Views/ModeEditor/ModeTemplateButton.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/SymbolBadge.h"
#include "Views/ModeEditor/CreateModeRules.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int margin = 12;
constexpr int badgeSize = 24;
constexpr int nameGap = 8;
constexpr qreal cornerRadius = 6;
constexpr qreal borderWidth = 2;
} // namespace

// The member order in the class matters here: the icon is looked up by the name in mode_, and the
// first opacity reads selected_ and hovered_, so those three must be set before. The tile thus
// opens with its final border, without a fade.
ModeTemplateButton::ModeTemplateButton(Mode mode, bool isSelected, QWidget* parent)
    : QAbstractButton(parent), mode_(std::move(mode)), icon_(CreateModeRules::templateIcon(mode_.name)),
      selected_(isSelected), shownOpacity_(borderOpacity()), fade_(this) {
    setText(mode_.name);
    setAccessibleName(mode_.name);
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fade_.setDuration(200);
    fade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownOpacity_ = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT templateClicked(mode_); });
}

qreal ModeTemplateButton::borderOpacity() const {
    return CreateModeRules::borderOpacity(selected_, hovered_);
}

void ModeTemplateButton::setSelected(bool isSelected) {
    if (selected_ != isSelected) {
        selected_ = isSelected;
        fadeBorder();
    }
}

// Starting from the opacity on screen avoids a jump when the pointer leaves before the last fade
// has ended.
void ModeTemplateButton::fadeBorder() {
    fade_.stop();
    fade_.setStartValue(shownOpacity_);
    fade_.setEndValue(borderOpacity());
    fade_.start();
}

QFont ModeTemplateButton::nameFont() const {
    QFont font = this->font();
    font.setPixelSize(17);
    font.setBold(true);
    return font;
}

QSize ModeTemplateButton::sizeHint() const {
    const QFontMetrics metrics(nameFont());
    return {2 * margin + badgeSize + nameGap + metrics.horizontalAdvance(mode_.name),
            2 * margin + qMax(badgeSize, metrics.height())};
}

QSize ModeTemplateButton::minimumSizeHint() const {
    // Leaves 40 pixels for the name, 96 in all; paintEvent() cuts a longer one.
    return {2 * margin + badgeSize + nameGap + 40, sizeHint().height()};
}

void ModeTemplateButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    fadeBorder();
    QAbstractButton::enterEvent(event);
}

void ModeTemplateButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    fadeBorder();
    QAbstractButton::leaveEvent(event);
}

void ModeTemplateButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF tile = QRectF(rect());
    QPainterPath background;
    background.addRoundedRect(tile, cornerRadius, cornerRadius);
    painter.fillPath(background, KitColors::textAt(colors, isDown() ? 0.12 : 0.06));

    // The border lies inside the edge; the focus shows as a faint one in the accent colour.
    const QRectF inside = tile.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    // The focus outline waits until the border has faded out completely, so the two are never
    // drawn over each other.
    if (shownOpacity_ > 0) {
        painter.setPen(QPen(KitColors::textAt(colors, shownOpacity_), borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The line's middle runs 1 pixel inside the edge, so a radius smaller by 1 keeps it
        // parallel to the tile's corner.
        painter.drawRoundedRect(inside, cornerRadius - 1, cornerRadius - 1);
    } else if (hasFocus()) {
        painter.setPen(QPen(KitColors::accent(colors), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inside, cornerRadius - 1, cornerRadius - 1);
    }

    const QRectF badge(margin, (height() - badgeSize) / 2.0, badgeSize, badgeSize);
    paintSymbolBadge(painter, badge, icon_, colors, devicePixelRatioF());

    painter.setFont(nameFont());
    painter.setPen(colors.color(QPalette::WindowText));
    const int textLeft = margin + badgeSize + nameGap;
    // The name starts at 44, so a tile 200 pixels wide leaves it 200 - 44 - 12 = 144. The
    // painter's font must be set by now, as the cut below is measured with it.
    const QRect textRect(textLeft, 0, width() - textLeft - margin, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(mode_.name, Qt::ElideRight, textRect.width()));
}
