/*
 * Draws one recording as a card with child labels on top and turns a left click into clicked().
 * The text is set once in the constructor; afterwards only the selection and the colours change.
 * The row never selects itself: whoever receives clicked() has to call setSelected(). Palette
 * changes run through changeEvent() to applyColors(), while the card takes its colours from the
 * palette at each paint.
 */
#include "Views/History/RecordingRowView.h"

#include "Views/History/RecordingRowRules.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/KitColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

RecordingRowView::RecordingRowView(const Recording& recording, QWidget* parent)
    : QWidget(parent), id_(recording.id) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    preview_ = new ElidedLabel(RecordingRowRules::previewText(recording.metadata), this);
    preview_->setElideMode(Qt::ElideRight);
    preview_->setObjectName(QStringLiteral("preview"));
    layout->addWidget(preview_);
    auto* details = new QHBoxLayout;
    // The time label needs no member: it keeps the normal text colour, while date_ and duration_
    // are recoloured later.
    date_ = plainLabel(recording.dateString, this);
    auto* time = plainLabel(recording.timeRangeString, this);
    duration_ = plainLabel(recording.durationString, this);
    for (QLabel* label : {date_, time, duration_}) {
        QFont font = label->font();
        // Scales from the label's own font, so 10 points become 9.
        font.setPointSizeF(font.pointSizeF() * 0.9);
        label->setFont(font);
    }
    details->addWidget(date_);
    details->addWidget(time);
    details->addStretch();
    details->addWidget(duration_);
    layout->addLayout(details);
    setAccessibleName(RecordingRowRules::previewText(recording.metadata));
    applyColors();
}

QString RecordingRowView::previewText() const {
    return preview_->fullText();
}

void RecordingRowView::setSelected(bool selected) {
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

// Reads the row's palette, not the label's, whose text colour was already replaced by an earlier
// call.
void RecordingRowView::applyColors() {
    for (QLabel* label : {date_, duration_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, KitColors::secondary(this->palette()));
        label->setPalette(palette);
    }
}

void RecordingRowView::changeEvent(QEvent* event) {
    // The labels carry an explicit text colour that no longer follows the theme, so it is set
    // anew. This changes only the labels' palettes and does not call back into this branch.
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
    QWidget::changeEvent(event);
}

void RecordingRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1-pixel outline lies fully inside the widget: at a width of 200
    // the card runs from 0.5 to 199.5.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter.fillPath(path, KitColors::textAt(palette(), KitColors::isDark(palette()) ? 0.1 : 0.05));
    // The accent is laid over the base fill at 15 %, so both show.
    if (selected_) {
        QColor fill = KitColors::accent(palette());
        fill.setAlphaF(0.15f);
        painter.fillPath(path, fill);
        painter.setPen(QPen(KitColors::accent(palette()), 1));
        painter.drawPath(path);
    }
}

void RecordingRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Compares for equality, so Shift together with Ctrl reports false.
        Q_EMIT clicked(event->modifiers() == Qt::ShiftModifier);
        event->accept();
        return;
    }
    // The base class ignores other buttons' presses, which lets them reach the parent widget.
    QWidget::mousePressEvent(event);
}
