/*
 * Makes labels whose text colour is worked out from their own palette and stored in it.
 */
#include "Views/ModeEditor/EditorLabels.h"

#include "Views/Kit/KitColors.h"

namespace EditorLabels {

namespace {

QLabel* coloured(const QString& text, QWidget* parent, QColor (*colour)(const QPalette&)) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour(palette));
    label->setPalette(palette);
    return label;
}

} // namespace

QLabel* secondary(const QString& text, QWidget* parent, qreal scale) {
    QLabel* label = coloured(text, parent, &KitColors::secondary);
    // At scale 1 no font is set, so the label keeps following the font it inherits.
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
    return label;
}

QLabel* errorNote(QWidget* parent) {
    QLabel* label = coloured(QString(), parent, &KitColors::error);
    label->setWordWrap(true);
    // Hidden explicitly, so showing the parent does not reveal the empty note; the caller sets a
    // text and shows it.
    label->hide();
    return label;
}

} // namespace EditorLabels
