#pragma once

// The wheel never edits a control the user is only scrolling past: a pop-up, slider or spin box
// takes the wheel only while it has the keyboard focus (given by a click or Tab, never by the
// wheel itself); otherwise the wheel goes on to the page around it, which scrolls. Every such
// control of the windows is made through this. The rule belongs to the control: it goes with it.

class QWidget;

namespace WheelNeedsFocus {

void apply(QWidget* control);

} // namespace WheelNeedsFocus
