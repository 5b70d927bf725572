#pragma once

// The small rounded square that carries a symbol in front of a name (the settings sidebar's
// rows, the mode templates): dark with a white symbol in a light theme, light with a black
// symbol in a dark one, a little lighter at the top, with a small shadow below it.

#include <QRectF>
#include <QString>

class QPainter;
class QPalette;

void paintSymbolBadge(QPainter& painter, const QRectF& square, const QString& symbol, const QPalette& palette,
                      qreal devicePixelRatio);
