#include "Views/ModeEditor/ParlaModeChoices.h"

#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/ModeEditor/ModeChoiceRules.h"

ParlaModeChoices::ParlaModeChoices(ModelManager& modelManager, ModeManager& modeManager)
    : modelManager_(modelManager), modeManager_(modeManager) {}

QString ParlaModeChoices::language() const {
    return ModeSettings::parlaModeLanguage.read();
}

QString ParlaModeChoices::voiceModelID() const {
    return ModeSettings::parlaModeVoiceModelID.read();
}

QString ParlaModeChoices::languageModelID() const {
    return ModeSettings::parlaModeLanguageModelID.read();
}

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

void ParlaModeChoices::chooseLanguage(const QString& id) {
    if (store(ModeSettings::parlaModeLanguage, id)) {
        checkLanguage(id);
    }
}

// The special mode's own voice model decides, whichever mode is active.
void ParlaModeChoices::checkLanguage(const QString& id) {
    if (id != Language::english().id) {
        const auto voiceModel = modelManager_.getVoiceModel(voiceModelID());
        if (voiceModel && voiceModel->isEnglish()) {
            chooseLanguage(Language::english().id);
        }
    }
    modeManager_.reloadModes();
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

void ParlaModeChoices::ensureVoiceModelAvailable() {
    if (const auto corrected = ModeChoiceRules::correctedModelID(voiceModelOptions(), voiceModelID())) {
        chooseVoiceModel(*corrected);
    }
}

void ParlaModeChoices::ensureLanguageModelAvailable() {
    if (const auto corrected = ModeChoiceRules::correctedModelID(languageModelOptions(), languageModelID())) {
        chooseLanguageModel(*corrected);
    }
}
