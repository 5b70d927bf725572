/*
 * Reads and writes three user-defaults keys and holds no copy of their values, so the getters show
 * what is stored at that moment. The choose methods go through store(), whose result decides
 * whether the mode manager has to reload. For the cloud questions the keys are put into a Mode, so
 * that ModeChoiceRules can compare the stored choices with a copy in which one model is replaced.
 */
#include "Views/ModeEditor/ParlaModeChoices.h"

#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/ModeEditor/ModeChoiceRules.h"

ParlaModeChoices::ParlaModeChoices(ModelManager& modelManager, ModeManager& modeManager)
    : modelManager_(modelManager), modeManager_(modeManager), rules_(modelManager) {}

QString ParlaModeChoices::language() const {
    return ModeSettings::parlaModeLanguage.read();
}

QString ParlaModeChoices::voiceModelID() const {
    return ModeSettings::parlaModeVoiceModelID.read();
}

QString ParlaModeChoices::languageModelID() const {
    return ModeSettings::parlaModeLanguageModelID.read();
}

// Depends on the stored voice model, so the list has to be asked for again after
// chooseVoiceModel().
const std::vector<Language>& ParlaModeChoices::languageOptions() const {
    return ModeChoiceRules::languagesFor(voiceModelID());
}

std::vector<Model> ParlaModeChoices::voiceModelOptions() const {
    return modelManager_.getAvailableVoiceModels(true);
}

std::vector<Model> ParlaModeChoices::languageModelOptions() const {
    return modelManager_.getAvailableLanguageModels(true);
}

bool ParlaModeChoices::store(const DefaultsKey<QString>& key, const QString& value) {
    if (key.read() == value) {
        return false;
    }
    key.write(value);
    return true;
}

std::optional<Model> ParlaModeChoices::missingVoiceModel() const {
    return rules_.missingVoiceModel(voiceModelID());
}

// The special mode's own voice model decides, whichever mode is active.
std::optional<Model> ParlaModeChoices::chooseLanguage(const QString& id) {
    if (!store(ModeSettings::parlaModeLanguage, id)) {
        return std::nullopt;
    }
    std::optional<Model> englishOnly;
    if (id != Language::english().id) {
        const auto voiceModel = modelManager_.getVoiceModel(voiceModelID());
        if (voiceModel && voiceModel->isEnglish()) {
            englishOnly = voiceModel;
            // The refused language is already stored here; this nested call writes English over it
            // and goes no deeper, because the English id skips this branch. Both reloads come
            // after that write, so neither of them reads the refused language.
            chooseLanguage(Language::english().id);
        }
    }
    modeManager_.reloadModes();
    return englishOnly;
}

void ParlaModeChoices::chooseVoiceModel(const QString& id) {
    if (store(ModeSettings::parlaModeVoiceModelID, id)) {
        modeManager_.reloadModes();
    }
}

void ParlaModeChoices::chooseLanguageModel(const QString& id) {
    if (store(ModeSettings::parlaModeLanguageModelID, id)) {
        modeManager_.reloadModes();
    }
}

Mode ParlaModeChoices::asMode() const {
    Mode mode;
    mode.voiceModelID = voiceModelID();
    mode.languageModelID = languageModelID();
    // The page has no switch for the language model, so it counts as on when the rules compare.
    mode.languageModelEnabled = true;
    return mode;
}

std::optional<CloudUse> ParlaModeChoices::cloudUseOfVoiceModel(const QString& id) const {
    // Only this copy gets the new id; nothing is stored until chooseVoiceModel().
    Mode after = asMode();
    after.voiceModelID = id;
    return rules_.newCloudUse(asMode(), after);
}

std::optional<CloudUse> ParlaModeChoices::cloudUseOfLanguageModel(const QString& id) const {
    Mode after = asMode();
    after.languageModelID = id;
    return rules_.newCloudUse(asMode(), after);
}

std::optional<QString> ParlaModeChoices::correctedVoiceModelID() const {
    return ModeChoiceRules::correctedModelID(voiceModelOptions(), voiceModelID());
}

std::optional<QString> ParlaModeChoices::correctedLanguageModelID() const {
    return ModeChoiceRules::correctedModelID(languageModelOptions(), languageModelID());
}
