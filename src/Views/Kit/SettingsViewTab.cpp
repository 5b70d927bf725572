/*
 * Each record is a static inside its function, built on the first call and then returned by
 * reference, so it is ready whenever it is first asked for, even during the start-up of other
 * static objects. The list of pages is built from these records in the same way, and the lookup by
 * id searches that list.
 */
#include "Views/Kit/SettingsViewTab.h"

#include <QHashFunctions>

namespace {
// The colour is not passed, so every record made here keeps the default black.
SettingsViewTab make(const char* id, const char* name, const char* icon) {
    return SettingsViewTab{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(icon)};
}
} // namespace

const SettingsViewTab& SettingsViewTab::modes() {
    static const SettingsViewTab tab = make("modes", "Modes", "sparkles");
    return tab;
}
const SettingsViewTab& SettingsViewTab::models() {
    static const SettingsViewTab tab = make("models", "AI Models", "brain.fill");
    return tab;
}
const SettingsViewTab& SettingsViewTab::configuration() {
    static const SettingsViewTab tab = make("configuration", "Configuration", "gear");
    return tab;
}
const SettingsViewTab& SettingsViewTab::replacements() {
    static const SettingsViewTab tab = make("replacements", "Text Replacements", "character.cursor.ibeam");
    return tab;
}
const SettingsViewTab& SettingsViewTab::vocabulary() {
    static const SettingsViewTab tab = make("vocabulary", "Vocabulary", "character.book.closed.fill");
    return tab;
}
const SettingsViewTab& SettingsViewTab::audio() {
    static const SettingsViewTab tab = make("audio", "Audio", "speaker.wave.2.fill");
    return tab;
}
const SettingsViewTab& SettingsViewTab::about() {
    static const SettingsViewTab tab = make("about", "About", "info.circle.fill");
    return tab;
}
const SettingsViewTab& SettingsViewTab::history() {
    static const SettingsViewTab tab = make("history", "Recording History", "clock.fill");
    return tab;
}

const std::vector<SettingsViewTab>& SettingsViewTab::pageTabs() {
    // The vector holds copies: the tab found for "audio" equals audio() but has another address,
    // so compare tabs by value or id, never by pointer.
    static const std::vector<SettingsViewTab> tabs{modes(),         models(), replacements(), vocabulary(),
                                                   configuration(), audio(),  about()};
    return tabs;
}

const SettingsViewTab& SettingsViewTab::tabWithID(const QString& id) {
    for (const SettingsViewTab& tab : pageTabs()) {
        if (tab.id == id) {
            return tab;
        }
    }
    // "history" ends here too, since it is not in the list. Modes must stay first in pageTabs()
    // for this fallback to hold.
    return pageTabs().front();
}

size_t qHash(const SettingsViewTab& tab, size_t seed) {
    // Equality compares all fields, so equal tabs have equal ids and therefore equal hashes, as a
    // hash container requires.
    return qHash(tab.id, seed);
}
