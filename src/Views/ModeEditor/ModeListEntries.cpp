/*
 * Gathers, mode by mode, what a card of the list shows, and compares two such entries so that the
 * list can tell whether it must be built again.
 */
#include "Views/ModeEditor/ModeListEntries.h"

#include "Models/Language.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/ModeEditor/ModeChoiceRules.h"
#include "Views/ModeEditor/ModeEditorRows.h"

// The JSON forms are compared last, so they are built only when the cheaper members already agree.
bool ModeListEntry::operator==(const ModeListEntry& other) const {
    return subtitle == other.subtitle && isActive == other.isActive && isParlaMode == other.isParlaMode &&
           mode.storedFileName == other.mode.storedFileName && mode.toJson() == other.mode.toJson();
}

std::vector<ModeListEntry> modeListEntries(ModeManager& modeManager, const ModelManager& modelManager) {
    const QString activeKey = ModeSettings::activeModeKey.read();
    const ModeChoiceRules rules(modelManager);
    std::vector<ModeListEntry> entries;
    for (Mode& mode : modeManager.modes()) {
        const std::optional<Model> voiceModel = modelManager.getVoiceModel(mode.voiceModelID);
        const std::optional<Model> missing = rules.missingVoiceModel(mode.voiceModelID);
        ModeListEntry entry;
        // A missing model wins over a known one and gives "Standard (English), not downloaded -
        // English"; a model that is neither leaves " - English".
        entry.subtitle = (missing      ? ModeEditorRows::notDownloadedName(*missing)
                          : voiceModel ? voiceModel->displayName()
                                       : QString()) +
                         QStringLiteral(" - ") + Language::getLanguage(mode.language).name;
        entry.isActive = mode.key == activeKey;
        entry.isParlaMode = mode.key == modeManager.parlaModeKey();
        // Moved last, since the lines above still read the mode's key.
        entry.mode = std::move(mode);
        entries.push_back(std::move(entry));
    }
    return entries;
}
