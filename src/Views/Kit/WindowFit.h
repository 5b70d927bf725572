#pragma once

// Every window fits the screen it opens on: a window asked for at a size larger than the
// screen's available area is made smaller (its content scrolls) and kept inside that area.

#include <QSize>

class QWidget;

namespace WindowFit {

// Resizes the window to `wanted`, no larger than its screen's available area, and centres it.
void resizeToFit(QWidget* window, QSize wanted);

} // namespace WindowFit
