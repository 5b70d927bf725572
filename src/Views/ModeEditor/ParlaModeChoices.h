#pragma once

// The special mode's three choices, its language, voice model and language model, kept in the
// user defaults under the keys of ModeSettings (the mode has no file), and what its page does
// when one of them changes: each change that stores a new value makes the mode manager reload
// its modes, which rebuilds the special mode from the keys. Choosing a language other than
// English for an English-only voice model of the special mode puts English back. A choice that
// names what is already stored changes nothing. Main thread.

#include "Models/Language.h"
#include "Models/Model.h"
#include "Platform/UserDefaults.h"

#include <QString>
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

    void chooseLanguage(const QString& id);
    void chooseVoiceModel(const QString& id);
    void chooseLanguageModel(const QString& id);

    // Run when the page is shown: a model choice that is no longer offered becomes the first
    // offered model; nothing changes while nothing is offered.
    void ensureVoiceModelAvailable();
    void ensureLanguageModelAvailable();

private:
    // Stores the value; false when the key already read as it.
    static bool store(const DefaultsKey<QString>& key, const QString& value);
    void checkLanguage(const QString& id);

    ModelManager& modelManager_;
    ModeManager& modeManager_;
};
