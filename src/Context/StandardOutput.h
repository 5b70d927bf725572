#pragma once

// Plain lines on standard output, outside the logger: context capture reports the focused-element
// reads and the window list there.

#include <QString>

void printLine(const QString& line);
