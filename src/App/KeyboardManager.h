#pragma once

// The application's named shortcuts: their defaults, switching the situational ones on and off,
// and the texts shown for the toggle, cancel and change-mode shortcuts. The combinations
// live in the shortcut registry. Main thread only.

#include "Platform/ShortcutRegistry.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QString>

namespace ShortcutName {
inline const QString toggleRecording = QStringLiteral("toggleRecording");
inline const QString cancelRecording = QStringLiteral("cancelRecording");
inline const QString changeMode = QStringLiteral("changeMode");
inline const QString navigateUp = QStringLiteral("navigateUp");
inline const QString navigateDown = QStringLiteral("navigateDown");
inline const QString actionSubmit = QStringLiteral("actionSubmit");
// Ctrl+, opens the settings while the recording window's hint offers it.
inline const QString openSettings = QStringLiteral("openSettings");
} // namespace ShortcutName

class KeyboardManager : public QObject {
    Q_OBJECT
public:
    inline static const DefaultsKey<bool> changeModeShortcutSet{"changeModeShortcutSet", false};

    // Ctrl+Alt+Space: Alt+Space alone opens the window menu of nearly every window manager.
    static constexpr KeyCombination defaultToggleRecording{49, KeyCombination::controlMask |
                                                                   KeyCombination::optionMask};
    static constexpr KeyCombination defaultCancelRecording{53, 0};
    static constexpr KeyCombination defaultChangeMode{40,
                                                      KeyCombination::optionMask | KeyCombination::shiftMask};
    static constexpr KeyCombination upArrow{126, 0};
    static constexpr KeyCombination downArrow{125, 0};
    static constexpr KeyCombination returnKey{36, 0};
    static constexpr KeyCombination openSettingsKey{43, KeyCombination::controlMask};

    explicit KeyboardManager(ShortcutRegistry& registry, UserDefaults& defaults = UserDefaults::standard(),
                             QObject* parent = nullptr);

    ShortcutRegistry& registry() const { return registry_; }

    const QString& toggleShortcutDescription() const { return toggleShortcutDescription_; }
    const QString& cancelShortcutDescription() const { return cancelShortcutDescription_; }
    const QString& changeModeShortcutDescription() const { return changeModeShortcutDescription_; }

    void setupDefaultShortcuts();
    void updateShortcutDescriptions();
    // The fixed keys of the recording window (the arrows, Return, Ctrl+,), stored anew at every
    // launch.
    void setNavigationShortcuts();
    void disableNavigationShortcuts();
    void enableNavigationShortcuts();
    void enableActionSubmitShortcut();
    void disableActionSubmitShortcut();
    void setDefaultToggleRecordingShortcut();
    void setDefaultCancelRecordingShortcut();
    void setDefaultChangeModeShortcut();
    void enableChangeModeShortcut();
    void disableChangeModeShortcut();
    void enableCancelRecordingShortcut();
    void disableCancelRecordingShortcut();
    void enableOpenSettingsShortcut();
    void disableOpenSettingsShortcut();

    // The status menu's key equivalent for a stored combination: always empty.
    static QString menuKeyEquivalent(int carbonKeyCode, int carbonModifiers);

Q_SIGNALS:
    // After every updateShortcutDescriptions().
    void shortcutDescriptionsChanged();

private:
    ShortcutRegistry& registry_;
    UserDefaults& defaults_;
    QString toggleShortcutDescription_;
    QString cancelShortcutDescription_;
    QString changeModeShortcutDescription_;
};
