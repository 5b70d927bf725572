/*
 * Turns a stored shortcut into key cap labels and picks the page's texts from two facts: whether a
 * dictation has started and whether a shortcut exists.
 */
#include "Views/Onboarding/DictationPageState.h"

QStringList DictationPageState::keyCaps(const std::optional<KeyCombination>& shortcut) {
    if (!shortcut) {
        return {};
    }
    QStringList caps;
    const int modifiers = shortcut->carbonModifiers;
    const std::pair<int, const char*> names[] = {{KeyCombination::controlMask, "Ctrl"},
                                                 {KeyCombination::optionMask, "Alt"},
                                                 {KeyCombination::shiftMask, "Shift"},
                                                 {KeyCombination::commandMask, "Super"}};
    // The table's order is the order of the caps, whatever order the keys were pressed in. With
    // controlMask and shiftMask set, the result is "Ctrl", "Shift" and then the key's name.
    for (const auto& [mask, name] : names) {
        if (modifiers & mask) {
            caps << QString::fromLatin1(name);
        }
    }
    caps << KeyCombination::keyName(shortcut->carbonKeyCode);
    return caps;
}

QString DictationPageState::title() const {
    return showStop_ ? QStringLiteral("Awesome, now say something")
                     : QStringLiteral("All set, lets start your first recording");
}

QString DictationPageState::instruction(bool hasShortcut) const {
    // Checked before showStop_, so without a shortcut the hint to the settings stays even after a
    // dictation has started, although the title changes.
    if (!hasShortcut) {
        return QStringLiteral(
            "No dictation shortcut is set: choose one in the settings, under Configuration");
    }
    return showStop_ ? QStringLiteral("Press the shortcut again when you're done")
                     : QStringLiteral("Press the shortcut shown below");
}
