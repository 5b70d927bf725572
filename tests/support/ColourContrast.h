#pragma once

// Colours of drawn widgets as a reader sees them: the contrast ratio of two colours (1 to 21, as
// the accessibility guidelines compute it) and a dark palette to draw a widget with.

#include <QColor>
#include <QPalette>

namespace ColourContrast {

double ratio(QColor a, QColor b);
// A dark theme's palette: dark gray windows and buttons, near-white text, a blue highlight.
QPalette darkPalette();

} // namespace ColourContrast
