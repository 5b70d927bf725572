#pragma once

// Families of applications that context capture treats differently, told apart by the
// application's identifier (exact, case-sensitive). An application without an identifier
// belongs to no family.

#include "Platform/Workspace.h"

#include <QStringList>

bool hasBundleIdentifier(const RunningApplication& application, const QStringList& identifiers);

bool isSafariApplication(const RunningApplication& application);
bool isChromeApplication(const RunningApplication& application);
bool isChromiumApplication(const RunningApplication& application);
bool isFirefoxApplication(const RunningApplication& application);
// Safari, the Chromium family or the Firefox family, tested in this order.
bool isBrowserApplication(const RunningApplication& application);
bool isNotionApplication(const RunningApplication& application);
bool isJetBrainsApplication(const RunningApplication& application);
// Applications the accessibility enabler leaves alone.
bool isExcludedFromAccessibilityEnabling(const RunningApplication& application);
