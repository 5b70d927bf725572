#pragma once

// A turn of the mouse wheel over the middle of a shown widget, delivered as the window system
// delivers one: to the widget under the pointer, handed on to its parents while they leave it.

class QWidget;

namespace WheelTurn {

// `angle` in eighths of a degree: 120 is one step up, -120 one step down.
void over(QWidget* widget, int angle);

} // namespace WheelTurn
