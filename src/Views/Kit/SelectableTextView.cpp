/*
 * Configures a QLabel entirely in its constructor, enlarging a copy of its own font so the family
 * stays the same.
 */
#include "Views/Kit/SelectableTextView.h"

SelectableTextView::SelectableTextView(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont large = font();
    large.setPointSize(18);
    setFont(large);
    setText(text);
}
