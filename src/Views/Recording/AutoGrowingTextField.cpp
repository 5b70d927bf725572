#include "Views/Recording/AutoGrowingTextField.h"

#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <cmath>

AutoGrowingTextField::AutoGrowingTextField(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    // The layout gives it the height it reports; any room left goes to its neighbours.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextEdit::textChanged, this, [this] { updateGeometry(); });
}

void AutoGrowingTextField::setEditing(bool editing) {
    if (editing != editing_) {
        editing_ = editing;
        updateGeometry();
    }
}

void AutoGrowingTextField::setLastIntrinsicSize(QSize size) {
    if (size != lastIntrinsicSize_) {
        lastIntrinsicSize_ = size;
        updateGeometry();
    }
}

int AutoGrowingTextField::usedTextHeight() const {
    if (document()->isEmpty()) {
        return 0;
    }
    const qreal textHeight = document()->documentLayout()->documentSize().height();
    return static_cast<int>(std::ceil(textHeight)) + 2 * frameWidth();
}

QSize AutoGrowingTextField::sizeHint() const {
    if (!editing_) {
        return lastIntrinsicSize_;
    }
    const QSize base = QTextEdit::sizeHint();
    // Until the field is shown its text has not been laid out at the field's width.
    if (!isVisible()) {
        return base;
    }
    const int used = usedTextHeight();
    return {base.width(), std::min(heightCap, used > 0 ? used : base.height())};
}

void AutoGrowingTextField::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    updateGeometry();
}
