#pragma once

// Switching on the desktop's accessibility bus, which lets parlavinetto read the text around the
// cursor and paste into other applications: the desktop setting that starts the bus for every
// program of the session. The command is fixed and run directly, never through a shell.

#include "Foundation/Result.h"

#include <QString>
#include <QStringList>

namespace AccessibilitySetup {

// The program and its arguments.
QString program();
QStringList arguments();
// The command as the user would type it, for the page's explanation.
QString commandLine();
// Turns the accessibility bus's switch on, or where the bus does not take it, runs the command
// and waits for it (at most a few seconds); the reason when it failed.
Result<void, QString> run();

} // namespace AccessibilitySetup
