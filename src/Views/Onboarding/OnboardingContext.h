#pragma once

// What the onboarding pages are given: the application's long-lived managers (owned by the
// application delegate, outliving the window) and the desktop services they ask: whether this
// process may read and drive other applications (the accessibility bus and XTest), how the
// accessibility bus is switched on, whether a system tray is running, the stored dictation
// shortcut, and the browser and mail program for the pages' links.

#include "Foundation/Result.h"
#include "Platform/KeyCombination.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class AudioManager;
class ModeManager;
class ModelManager;

struct OnboardingContext {
    ModeManager& modeManager;
    ModelManager& modelManager;
    AudioManager& audioManager;
    std::function<bool()> isAccessibilityTrusted;
    // Turns the desktop's accessibility bus on; the reason when that failed.
    std::function<Result<void, QString>()> enableAccessibility;
    std::function<bool()> isStatusAreaAvailable;
    // The combination that starts and stops a dictation; none when the user removed it.
    std::function<std::optional<KeyCombination>()> toggleShortcut;
    // The user's languages, most preferred first ("de-CH", ...).
    std::function<QStringList()> preferredLanguages;
    // Opens a link in the program the desktop assigns to it (browser, mail).
    std::function<void(const QUrl& link)> openLink;
};
