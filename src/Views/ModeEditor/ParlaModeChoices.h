#pragma once

// The special mode's three choices, its language, voice model and language model, kept in the
// user defaults under the keys of ModeSettings (the mode has no file), and what its page does
// when one of them changes: each change that stores a new value makes the mode manager reload
// its modes, which rebuilds the special mode from the keys. Choosing a language other than
// English for an English-only voice model of the special mode puts English back. A choice that
// names what is already stored changes nothing. A model that would send recordings or text to a
// cloud provider they do not go to now is named by cloudUseOf…(), so that the page asks first.
// Main thread.

#include "Models/Language.h"
#include "Models/Model.h"
#include "Platform/UserDefaults.h"
#include "Views/ModeEditor/ModeChoiceRules.h"

#include <QString>
#include <optional>
#include <vector>

class ModeManager;
class ModelManager;

class ParlaModeChoices {
public:
    // The managers are not owned and outlive the choices. The keys are those of the standard
    // user defaults, which the mode manager reads.
    ParlaModeChoices(ModelManager& modelManager, ModeManager& modeManager);

    QString language() const;
    QString voiceModelID() const;
    QString languageModelID() const;

    // What the three pop-ups offer, worked out afresh at each call.
    const std::vector<Language>& languageOptions() const;
    std::vector<Model> voiceModelOptions() const;
    std::vector<Model> languageModelOptions() const;

    // The chosen voice model when it runs on this computer and is not on disk.
    std::optional<Model> missingVoiceModel() const;

    // Stores the language; when English had to stay (the voice model understands only English),
    // that voice model.
    std::optional<Model> chooseLanguage(const QString& id);
    void chooseVoiceModel(const QString& id);
    void chooseLanguageModel(const QString& id);
    std::optional<CloudUse> cloudUseOfVoiceModel(const QString& id) const;
    std::optional<CloudUse> cloudUseOfLanguageModel(const QString& id) const;

    // For the page being shown: the first offered model in place of a model choice that is no
    // longer offered; none while the choice is offered or nothing is.
    std::optional<QString> correctedVoiceModelID() const;
    std::optional<QString> correctedLanguageModelID() const;

private:
    // Stores the value; false when the key already read as it.
    static bool store(const DefaultsKey<QString>& key, const QString& value);
    // The special mode as the keys make it, for the cloud rules.
    Mode asMode() const;

    ModelManager& modelManager_;
    ModeManager& modeManager_;
    ModeChoiceRules rules_;
};
