#include "Views/ModeEditor/FittedLabel.h"

#include <algorithm>

FittedLabel::FittedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : ElidedLabel(text, parent) {
    setElideMode(mode);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FittedLabel::sizeHint() const {
    // The whole text, not the part shown now: the label grows back once there is room.
    QSize size = ElidedLabel::sizeHint();
    const QMargins margins = contentsMargins();
    size.setWidth(fontMetrics().horizontalAdvance(fullText()) + margins.left() + margins.right() + 1);
    return size;
}

QSize FittedLabel::minimumSizeHint() const {
    // A short text needs no more than itself.
    QSize size = ElidedLabel::minimumSizeHint();
    size.setWidth(std::min(size.width(), sizeHint().width()));
    return size;
}
