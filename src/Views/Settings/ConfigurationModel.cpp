/*
 * Stores the page's settings, runs what a change sets off besides storing, and reports changes of
 * the shown settings through changed(). key() maps each switch to its stored setting, and reading,
 * writing and the change filter all go through that mapping. A setter does not emit changed()
 * itself: the signal follows from the user defaults reporting the write, so changes made elsewhere
 * take the same path. The voice model delay is shown from a member, the restore delay straight
 * from the store.
 */
#include "Views/Settings/ConfigurationModel.h"

#include "App/KeyboardManager.h"
#include "App/TextDelivery.h"
#include "App/WhisperState.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Platform/LaunchOnLogin.h"

#include <QSet>

namespace {

// Built once, on first use. The loop runs from 0 to simulateKeypresses, 13 switches, so that one
// has to stay the last enumerator: a switch added after it would be stored, but its changes would
// not lead to changed().
const QSet<QString>& keysShown() {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (int i = 0; i <= int(ConfigurationModel::Switch::simulateKeypresses); ++i) {
            set.insert(ConfigurationModel::key(ConfigurationModel::Switch(i)).name());
        }
        set.insert(WhisperStateSettings::voiceModelActiveDelay.name());
        set.insert(TextDelivery::restoreClipboardTimeDelay.name());
        return set;
    }();
    return names;
}

} // namespace

// Both selections start at the default option, not at the stored delay, which is looked up when
// the pickers come on screen.
ConfigurationModel::ConfigurationModel(KeyboardManager& keyboard, ModeManager& modes,
                                       LaunchOnLogin* launchOnLogin, QObject* parent)
    : QObject(parent), keyboard_(keyboard), modes_(modes), launchOnLogin_(launchOnLogin),
      selectedVoiceModelDelay_(TimeDelay::voiceModelActiveDelayOptions()[TimeDelay::defaultIndex]),
      selectedRestoreDelay_(TimeDelay::restoreClipboardDelayOptions()[TimeDelay::defaultIndex]) {
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& name) {
        if (keysShown().contains(name)) {
            Q_EMIT changed();
        }
    });
}

const DefaultsKey<bool>& ConfigurationModel::key(Switch which) {
    switch (which) {
    case Switch::pushToTalk:
        return AppSwitches::pushToTalkEnabled;
    case Switch::launchOnLogin:
        return AppSwitches::launchOnLogin;
    case Switch::errorLogging:
        return AppSwitches::errorLoggingEnabled;
    case Switch::parlaMode:
        return ModeSettings::parlaModeEnabled;
    case Switch::showAdvancedFeatures:
        return showAdvancedFeatures;
    case Switch::turboProcessing:
        return WhisperStateSettings::enableTurboProcessing;
    case Switch::showInDock:
        return AppSwitches::showApplicationInDock;
    case Switch::menubarClickStartsRecording:
        return AppSwitches::menubarClickStartsRecording;
    case Switch::recordingWindow:
        return AppSwitches::recordingViewEnabled;
    case Switch::closeRecordingWindow:
        return AppSwitches::closeRecordingViewEnabled;
    case Switch::autoPaste:
        return TextDelivery::autoPasteEnabled;
    case Switch::restoreClipboard:
        return TextDelivery::restoreClipboardEnabled;
    case Switch::simulateKeypresses:
        return TextDelivery::simulateKeypressesEnabled;
    }
    // Reached only by a value outside the enumeration. The switch has no default case, so a
    // compiler can warn when a new enumerator is left out.
    return showAdvancedFeatures;
}

bool ConfigurationModel::setValue(Switch which, bool value) {
    if (this->value(which) == value) {
        return false;
    }
    key(which).write(value);
    switch (which) {
    // Without a login item object the choice is only stored.
    case Switch::launchOnLogin:
        // Only a real difference from the system's login item is registered or removed.
        if (launchOnLogin_ && launchOnLogin_->isEnabled() != value) {
            launchOnLogin_->setEnabled(value);
        }
        break;
    case Switch::parlaMode:
        modes_.reloadModes();
        break;
    case Switch::menubarClickStartsRecording:
        postNotification(AppEvent::menubarConfigurationChange);
        break;
    default:
        break;
    }
    return true;
}

QStringList ConfigurationModel::groupTitles() const {
    QStringList titles{QStringLiteral("Keyboard"), QStringLiteral("Application"),
                       QStringLiteral("Advanced features")};
    // The view hides its advanced groups by the same switch but holds its own titles, so a group
    // added there needs its title here too.
    if (value(Switch::showAdvancedFeatures)) {
        titles << QStringLiteral("App behaviour") << QStringLiteral("App folder location")
               << QStringLiteral("Text input");
    }
    return titles;
}

void ConfigurationModel::storeDelay(const DefaultsKey<double>& key, double seconds) {
    if (key.read() != seconds) {
        key.write(seconds);
    }
}

// A stored delay that matches no option selects the default one; if that is already selected, the
// stored value stays untouched.
const TimeDelay& ConfigurationModel::voiceModelDelayAppeared() {
    const auto& options = TimeDelay::voiceModelActiveDelayOptions();
    chooseVoiceModelDelay(TimeDelay::matching(options, WhisperStateSettings::voiceModelActiveDelay.read())
                              .value_or(options[TimeDelay::defaultIndex]));
    return selectedVoiceModelDelay_;
}

void ConfigurationModel::chooseVoiceModelDelay(const TimeDelay& option) {
    if (option == selectedVoiceModelDelay_) {
        return;
    }
    // The selection changes before the write, because the write can lead to changed() and a
    // refresh that reads it; the other way round the picker would be set back to the old option.
    selectedVoiceModelDelay_ = option;
    storeDelay(WhisperStateSettings::voiceModelActiveDelay, option.duration);
}

void ConfigurationModel::restoreDelayAppeared() {
    const auto& options = TimeDelay::restoreClipboardDelayOptions();
    // A stored delay that is no option becomes "1 second" (the fourth option), not the default.
    const TimeDelay found = TimeDelay::matching(options, TextDelivery::restoreClipboardTimeDelay.read())
                                .value_or(options[TimeDelay::defaultIndex + 1]);
    // When the stored delay is no option, the first run finds index 3 while index 2 is selected,
    // so 1 second is stored. A delay that is an option equals the stored one, and storeDelay
    // writes nothing.
    if (found != selectedRestoreDelay_) {
        selectedRestoreDelay_ = found;
        storeDelay(TextDelivery::restoreClipboardTimeDelay, found.duration);
    }
}

// The picker reads its option back from the store, so no selection is updated here.
void ConfigurationModel::chooseRestoreDelay(const TimeDelay& option) {
    storeDelay(TextDelivery::restoreClipboardTimeDelay, option.duration);
}

std::optional<TimeDelay> ConfigurationModel::storedRestoreDelay() const {
    return TimeDelay::matching(TimeDelay::restoreClipboardDelayOptions(),
                               TextDelivery::restoreClipboardTimeDelay.read());
}

void ConfigurationModel::resetToggleRecordingShortcut() {
    keyboard_.setDefaultToggleRecordingShortcut();
    keyboard_.updateShortcutDescriptions();
}

void ConfigurationModel::resetCancelRecordingShortcut() {
    keyboard_.setDefaultCancelRecordingShortcut();
    keyboard_.updateShortcutDescriptions();
}

void ConfigurationModel::resetChangeModeShortcut() {
    keyboard_.setDefaultChangeModeShortcut();
    keyboard_.updateShortcutDescriptions();
}
