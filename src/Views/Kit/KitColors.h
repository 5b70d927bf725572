#pragma once

// The colours of the kit, all taken from a widget's palette so that light and dark themes both
// read well: faint fills and borders are the text colour at a low opacity over the window
// colour, the accent is the palette's highlight.

#include <QColor>
#include <QPalette>

namespace KitColors {

// Whether the palette's window colour is dark (a dark theme).
bool isDark(const QPalette& palette);
// The palette's text colour at the given opacity (0 to 1).
QColor textAt(const QPalette& palette, qreal opacity);
// The colour of error texts: a red that reads on the palette's window colour.
QColor error(const QPalette& palette);
// The colour of secondary texts and symbols (the text colour, dimmed).
QColor secondary(const QPalette& palette);
// The accent (the highlight colour) and the text drawn on it.
QColor accent(const QPalette& palette);
QColor onAccent(const QPalette& palette);

} // namespace KitColors
