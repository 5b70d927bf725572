#pragma once

// Labels the mode editor's views share: plain texts in the palette's secondary or error colour.

#include <QLabel>

namespace EditorLabels {

// A secondary text, its font scaled by `scale`.
QLabel* secondary(const QString& text, QWidget* parent, qreal scale = 1.0);
// A hidden, wrapping note in the error colour, for saying why something was refused or failed.
QLabel* errorNote(QWidget* parent);

} // namespace EditorLabels
