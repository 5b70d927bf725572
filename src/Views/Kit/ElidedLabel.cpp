#include "Views/Kit/ElidedLabel.h"

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 8);
    return size;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    // The elided text is measured by its advance; the label draws it in its bounding box, which
    // can be a pixel or two wider (a glyph that overhangs its advance), and would cut it there.
    const int room = qMax(0, contentsRect().width());
    for (int width = room; width >= 0; --width) {
        setText(fontMetrics().elidedText(fullText_, mode_, width));
        if (QLabel::minimumSizeHint().width() <= this->width() || width < room - 8) {
            return;
        }
    }
}
