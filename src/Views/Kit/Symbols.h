#pragma once

// The small monochrome symbols of the windows (resources/symbols/, our own drawings under the
// names the windows use: "gear", "trash", "questionmark.circle", ...), drawn in any colour, so
// that they follow the palette in light and dark themes. An unknown name draws nothing.
// Main thread.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Symbols {

// The symbol at `size` logical pixels square, for a screen of `devicePixelRatio`.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
// An icon with the symbol in `color` for the normal state and in `disabledColor` when disabled.
QIcon icon(const QString& name, const QColor& color, const QColor& disabledColor, int size);
bool exists(const QString& name);

} // namespace Symbols
