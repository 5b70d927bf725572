#pragma once

// The rules of the configuration page, without widgets: its stored settings (user defaults, with
// the same defaults their readers use), which groups and rows show, the synchronisation of the
// two delay pickers, and what a change does besides storing (launch at login, the Parla mode, the
// menu-bar click). A value is written only when it really changes. changed() follows every
// change of a key the page shows, whoever wrote it. Main thread.

#include "Core/TimeDelay.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QStringList>

class KeyboardManager;
class LaunchOnLogin;
class ModeManager;

class ConfigurationModel : public QObject {
    Q_OBJECT
public:
    inline static const DefaultsKey<bool> showAdvancedFeatures{"showAdvancedFeatures", false};

    enum class Switch {
        pushToTalk,
        launchOnLogin,
        errorLogging,
        parlaMode,
        showAdvancedFeatures,
        turboProcessing,
        showInDock,
        menubarClickStartsRecording,
        recordingWindow,
        closeRecordingWindow,
        autoPaste,
        restoreClipboard,
        simulateKeypresses,
    };

    ConfigurationModel(KeyboardManager& keyboard, ModeManager& modes, LaunchOnLogin* launchOnLogin,
                       QObject* parent = nullptr);

    static const DefaultsKey<bool>& key(Switch which);
    bool value(Switch which) const { return key(which).read(); }
    // Stores the value and does what the change does; false (and nothing) when it is the stored one.
    bool setValue(Switch which, bool value);

    // The titles of the groups shown, top to bottom.
    QStringList groupTitles() const;
    bool isCloseRecordingWindowOperable() const { return value(Switch::recordingWindow); }
    bool showsRestoreDelay() const { return value(Switch::restoreClipboard); }

    // The keep-alive picker: run when it comes on screen; the option it shows.
    const TimeDelay& voiceModelDelayAppeared();
    const TimeDelay& selectedVoiceModelDelay() const { return selectedVoiceModelDelay_; }
    void chooseVoiceModelDelay(const TimeDelay& option);
    // The restore-delay picker: run when it comes on screen; the picker shows the stored delay and
    // a choice stores its duration.
    void restoreDelayAppeared();
    void chooseRestoreDelay(const TimeDelay& option);
    // The option whose duration is the stored delay; none when it matches none.
    std::optional<TimeDelay> storedRestoreDelay() const;

    // The three shortcuts' "Reset": the default combination, then the shown texts are refreshed.
    void resetToggleRecordingShortcut();
    void resetCancelRecordingShortcut();
    void resetChangeModeShortcut();

Q_SIGNALS:
    void changed();

private:
    void storeDelay(const DefaultsKey<double>& key, double seconds);

    KeyboardManager& keyboard_;
    ModeManager& modes_;
    LaunchOnLogin* launchOnLogin_;
    TimeDelay selectedVoiceModelDelay_;
    TimeDelay selectedRestoreDelay_;
};
