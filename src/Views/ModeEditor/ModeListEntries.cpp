#include "Views/ModeEditor/ModeListEntries.h"

#include "Models/Language.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"

std::vector<ModeListEntry> modeListEntries(ModeManager& modeManager, const ModelManager& modelManager) {
    const QString activeKey = ModeSettings::activeModeKey.read();
    std::vector<ModeListEntry> entries;
    for (Mode& mode : modeManager.modes()) {
        const std::optional<Model> voiceModel = modelManager.getVoiceModel(mode.voiceModelID);
        ModeListEntry entry;
        entry.subtitle = (voiceModel ? voiceModel->displayName() : QString()) + QStringLiteral(" - ") +
                         Language::getLanguage(mode.language).name;
        entry.isActive = mode.key == activeKey;
        entry.isParlaMode = mode.key == modeManager.parlaModeKey();
        entry.mode = std::move(mode);
        entries.push_back(std::move(entry));
    }
    return entries;
}
