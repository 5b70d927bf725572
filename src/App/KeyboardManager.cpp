/*
 * Fills the shortcut registry with default combinations and switches individual shortcuts on and
 * off by name. setupDefaultShortcuts() is the entry point: it fills gaps, overwrites the fixed
 * keys and then refreshes the cached texts, in that order, because the texts are read back from
 * the registry. The setters store a combination without touching the texts, so a caller that
 * changes one later must also call updateShortcutDescriptions().
 */
#include "App/KeyboardManager.h"

KeyboardManager::KeyboardManager(ShortcutRegistry& registry, UserDefaults& defaults, QObject* parent)
    : QObject(parent), registry_(registry), defaults_(defaults) {}

void KeyboardManager::setupDefaultShortcuts() {
    // Toggle and cancel get their default whenever the registry holds none, so clearing either
    // lasts only until the next setup.
    if (!registry_.combination(ShortcutName::toggleRecording)) {
        setDefaultToggleRecordingShortcut();
    }
    if (!registry_.combination(ShortcutName::cancelRecording)) {
        setDefaultCancelRecordingShortcut();
    }
    // Change mode gets its default only once: the stored flag remembers that it was given, so if
    // the user clears the shortcut afterwards, the next setup leaves it empty.
    if (!registry_.combination(ShortcutName::changeMode) && !changeModeShortcutSet.read(defaults_)) {
        setDefaultChangeModeShortcut();
        changeModeShortcutSet.write(true, defaults_);
    }
    setNavigationShortcuts();
    updateShortcutDescriptions();
}

void KeyboardManager::updateShortcutDescriptions() {
    const auto toggle = registry_.combination(ShortcutName::toggleRecording);
    toggleShortcutDescription_ = toggle ? toggle->displayText() : defaultToggleRecording.displayText();
    const auto cancel = registry_.combination(ShortcutName::cancelRecording);
    // The key symbol is replaced by the word, and the fallback is that same word, so a bare Escape
    // reads "Esc" whether it is stored or not.
    cancelShortcutDescription_ =
        cancel ? cancel->displayText().replace(QStringLiteral("⎋"), QStringLiteral("Esc"))
               : QStringLiteral("Esc");
    const auto changeMode = registry_.combination(ShortcutName::changeMode);
    changeModeShortcutDescription_ = changeMode ? changeMode->displayText() : defaultChangeMode.displayText();
    Q_EMIT shortcutDescriptionsChanged();
}

void KeyboardManager::setNavigationShortcuts() {
    registry_.setCombination(ShortcutName::navigateUp, upArrow);
    registry_.setCombination(ShortcutName::navigateDown, downArrow);
    registry_.setCombination(ShortcutName::actionSubmit, returnKey);
    registry_.setCombination(ShortcutName::openSettings, openSettingsKey);
}

void KeyboardManager::disableNavigationShortcuts() {
    // Open settings is stored along with these three but is left out here; it has its own pair of
    // switches.
    registry_.disable({ShortcutName::navigateDown, ShortcutName::navigateUp, ShortcutName::actionSubmit});
}

void KeyboardManager::enableNavigationShortcuts() {
    registry_.enable({ShortcutName::navigateDown, ShortcutName::navigateUp, ShortcutName::actionSubmit});
}

void KeyboardManager::enableActionSubmitShortcut() {
    // Return is also in the navigation lists, so this pair and the navigation pair act on the same
    // shortcut.
    registry_.enable({ShortcutName::actionSubmit});
}
void KeyboardManager::disableActionSubmitShortcut() {
    registry_.disable({ShortcutName::actionSubmit});
}

void KeyboardManager::setDefaultToggleRecordingShortcut() {
    registry_.setCombination(ShortcutName::toggleRecording, defaultToggleRecording);
}

void KeyboardManager::setDefaultCancelRecordingShortcut() {
    registry_.setCombination(ShortcutName::cancelRecording, defaultCancelRecording);
}

void KeyboardManager::setDefaultChangeModeShortcut() {
    registry_.setCombination(ShortcutName::changeMode, defaultChangeMode);
}

void KeyboardManager::enableChangeModeShortcut() {
    registry_.enable({ShortcutName::changeMode});
}
void KeyboardManager::disableChangeModeShortcut() {
    registry_.disable({ShortcutName::changeMode});
}
void KeyboardManager::enableCancelRecordingShortcut() {
    registry_.enable({ShortcutName::cancelRecording});
}
void KeyboardManager::disableCancelRecordingShortcut() {
    registry_.disable({ShortcutName::cancelRecording});
}
void KeyboardManager::enableOpenSettingsShortcut() {
    registry_.enable({ShortcutName::openSettings});
}
void KeyboardManager::disableOpenSettingsShortcut() {
    registry_.disable({ShortcutName::openSettings});
}

QString KeyboardManager::menuKeyEquivalent(int, int) {
    return QString();
}
