#pragma once

// What the settings window's pages are given: the application's long-lived managers (owned by
// the application delegate, outliving the window), the system services it may lack (no updater,
// no launch at login), how the application folder moves, how the history window opens, the
// desktop's folder chooser and browser, the desktop's accessibility switch, and how a model's
// download prompt opens.

#include "Foundation/Result.h"
#include "Views/Kit/DesktopActions.h"

#include <QString>
#include <functional>
#include <optional>

class AudioManager;
class HistoryManager;
class KeyboardManager;
class LaunchOnLogin;
class ModeManager;
class ModelManager;
class SettingsManager;
class UpdaterManager;
struct Model;

struct SettingsContext {
    AudioManager& audioManager;
    KeyboardManager& keyboardManager;
    ModeManager& modeManager;
    SettingsManager& settingsManager;
    ModelManager& modelManager;
    HistoryManager& historyManager;
    UpdaterManager* updaterManager = nullptr;
    LaunchOnLogin* launchOnLogin = nullptr;
    // Moves the application folder into the chosen folder; the reason when it did not.
    std::function<Result<void, QString>(const QString& toPath)> moveAppFolder;
    std::function<void()> openRecordingHistory;
    DesktopActions desktop = DesktopActions::system();
    // The desktop's accessibility service: its state (none when it cannot be read) and the fixed
    // action that switches it on. Without both the configuration page offers no switch for it.
    std::function<std::optional<bool>()> accessibilityState = {};
    std::function<Result<void, QString>()> turnOnAccessibility = {};
    // Opens the download prompt of a model that a mode uses and that is not on disk.
    std::function<void(const Model&)> showModelDownload = {};
};
