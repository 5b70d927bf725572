#pragma once

// The rules behind the controls of the mode editor page: what a choice changes besides itself,
// whether the mode is then written, and what the page must tell or ask first. A choice sets off
// the handler of every field it changes, and theirs in turn, until nothing changes any more, so
// that the voice model, the language, the translation, speaker identification, realtime results
// and the language model stay consistent:
// - an English-only voice model sets the language to English; the streaming cloud model keeps
//   the language within its own list and switches realtime results off; any other model
//   switches speaker identification off, and switching that on chooses the streaming model;
// - English swaps a multilingual model for its English twin (never "large" or "large-distil")
//   and switches the translation off; another language swaps an English-only model for its
//   multilingual twin;
// - the language model can be switched on only while one is available; a chosen language model
//   that is no longer offered gives way to the first one offered.
// An outcome that sends recordings or dictated text to a cloud provider they did not go to
// before names that provider, so that the page asks before it applies it. A name shorter than
// two characters (as a reader counts them) is kept but never written. Plain value code; main thread.

#include "Models/Language.h"
#include "Models/Model.h"
#include "Modes/Mode.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class ModelManager;

struct CloudUse {
    enum class Kind { recordings, text };
    Kind kind = Kind::recordings;
    QString providerName;

    bool operator==(const CloudUse&) const = default;
};

struct ModeChoiceOutcome {
    enum class Alert { none, downloadLanguageModels };

    Mode mode;         // the mode after the choice and everything it set off
    bool save = false; // whether the mode is written
    Alert alert = Alert::none;
    std::optional<CloudUse> cloudUse; // ask before applying when set
};

class ModeChoiceRules {
public:
    using ModelList = std::function<std::vector<Model>()>;

    // The manager is not owned and outlives the rules. The language models offered are the
    // manager's available ones (cloud models included) unless another list is given.
    explicit ModeChoiceRules(const ModelManager& modelManager, ModelList languageModelOptions = {});

    std::vector<Model> voiceModelOptions() const;
    // The voice model of the id when it runs on this computer and its file is not there (also
    // while it downloads): the pop-up shows it as not downloaded, with its download beside it.
    std::optional<Model> missingVoiceModel(const QString& voiceModelID) const;
    std::vector<Model> languageModelOptions() const;
    // The streaming cloud model's languages for "pv-deepgram-nova-2", every language otherwise.
    static const std::vector<Language>& languagesFor(const QString& voiceModelID);
    // The id of the first offered model when `current` names none of them; nothing when it names
    // one, or when nothing is offered (the choice then stays as it is).
    static std::optional<QString> correctedModelID(const std::vector<Model>& offered, const QString& current);
    // A name is written once it has this many characters (grapheme clusters), blanks around it aside.
    static constexpr int minimumNameLength = 2;
    static bool isSavableName(const QString& name);

    ModeChoiceOutcome chooseVoiceModel(const Mode& mode, const QString& id) const;
    ModeChoiceOutcome chooseLanguage(const Mode& mode, const QString& id) const;
    ModeChoiceOutcome chooseLanguageModel(const Mode& mode, const QString& id) const;
    ModeChoiceOutcome setLanguageModelEnabled(const Mode& mode, bool enabled) const;
    ModeChoiceOutcome rename(const Mode& mode, const QString& name) const;
    // Gives a mode whose language model is switched on but no longer offered the first model
    // offered; changes nothing otherwise.
    ModeChoiceOutcome ensureLanguageModelAvailable(const Mode& mode) const;
    // Any other edit (a switch such as "Realtime", the activation lists): the same handlers run.
    ModeChoiceOutcome change(const Mode& mode, const std::function<void(Mode&)>& edit) const;
    // The cloud provider that `after` sends recordings or text to and `before` did not, if any.
    std::optional<CloudUse> newCloudUse(const Mode& before, const Mode& after) const;

private:
    ModeChoiceOutcome settle(const Mode& before, Mode after) const;
    void voiceModelChanged(Mode& mode, ModeChoiceOutcome& outcome) const;
    void languageChanged(Mode& mode, const QString& language, ModeChoiceOutcome& outcome) const;
    void languageModelEnabledChanged(Mode& mode, bool enabled, ModeChoiceOutcome& outcome) const;

    const ModelManager& modelManager_;
    ModelList languageModelOptions_;
};
