#pragma once

// The rules every shown window keeps, as a user sees it on its screen:
// - every visible widget lies inside its parent (so inside its window), and the window inside
//   the screen's available area and no larger than it;
// - no two visible interactive widgets (buttons, fields, switches, pop-ups, sliders, key caps)
//   overlap;
// - a label shows its whole text: it wraps or elides with "…", never cuts it;
// - what a scroll area holds can be reached: content larger than the viewport has a scroll bar;
// - the wheel over a pop-up, slider or spin box that does not have the keyboard focus leaves its
//   value alone (and scrolls the page around it).
// Each function returns one line per fault, naming the rule and the widgets.

#include <QStringList>

class QWidget;

namespace LayoutRules {

QStringList faultsOf(QWidget* window);
// Turns the wheel over each such control of the window, as a user scrolling the page would.
QStringList wheelEdits(QWidget* window);

} // namespace LayoutRules
