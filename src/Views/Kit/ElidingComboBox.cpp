/*
 * Paints the picker in two steps so that only its label is shortened. The style draws the frame
 * and arrow as usual, then the label is drawn with shownText(), which elides to the width
 * textArea() measures.
 */
#include "Views/Kit/ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

QRect ElidingComboBox::textArea() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the label a pixel in from each side of the edit field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

QString ElidingComboBox::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, textArea().width());
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only this local option changes; currentText() stays whole.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
