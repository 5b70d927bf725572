/*
 * Turns one edit of a mode into a settled outcome without touching the caller's mode. An edit is
 * made on a copy by change() and passed to settle(), which compares the copy with its earlier
 * state round by round and runs the handlers of the fields that differ; what they alter is picked
 * up in the following round. Along the way the handlers and settle() collect whether to write and
 * whether to alert, and at the end newCloudUse() compares the starting mode with the settled one.
 * No mode is stored between calls, and models are looked up afresh each time.
 */
#include "Views/ModeEditor/ModeChoiceRules.h"

#include "Foundation/Logging.h"
#include "Models/ModelManager.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// More rounds than the longest chain of handlers (voice model, language, twin, voice model).
constexpr int maxRounds = 8;

bool isStreamingLanguage(const QString& id) {
    const auto& languages = Language::streamingLanguages();
    return std::any_of(languages.begin(), languages.end(), [&](const Language& l) { return l.id == id; });
}

bool isStreamingModel(const QString& id) {
    return id == Model::pvDeepgramNova2().id;
}

// The fields no handler watches for a rule of its own, as written to the file.
nlohmann::ordered_json unwatchedFields(Mode mode) {
    // The mode is a copy, so blanking is harmless. With these fields equal on both sides, a
    // difference that remains in the JSON belongs to some other field, and one added to toJson()
    // later counts as a change without an edit here.
    mode.name.clear();
    mode.voiceModelID.clear();
    mode.language.clear();
    mode.translateToEnglish = false;
    mode.diarize = false;
    mode.realtimeOutput = false;
    mode.languageModelEnabled = false;
    mode.languageModelID.clear();
    return mode.toJson();
}

} // namespace

ModeChoiceRules::ModeChoiceRules(const ModelManager& modelManager, ModelList languageModelOptions)
    : modelManager_(modelManager), languageModelOptions_(std::move(languageModelOptions)) {}

std::vector<Model> ModeChoiceRules::voiceModelOptions() const {
    return modelManager_.getAvailableVoiceModels(true);
}

// An empty result does not mean that the model is usable: an id the manager does not know gives
// the same answer as a cloud model or a downloaded one.
std::optional<Model> ModeChoiceRules::missingVoiceModel(const QString& voiceModelID) const {
    std::optional<Model> model = modelManager_.getVoiceModel(voiceModelID);
    if (!model || model->isCloud() || modelManager_.isDownloaded(*model)) {
        return std::nullopt;
    }
    return model;
}

// The list is fetched on each call and not kept, so a model downloaded or removed in the meantime
// counts at the next choice.
std::vector<Model> ModeChoiceRules::languageModelOptions() const {
    return languageModelOptions_ ? languageModelOptions_() : modelManager_.getAvailableLanguageModels(true);
}

const std::vector<Language>& ModeChoiceRules::languagesFor(const QString& voiceModelID) {
    return isStreamingModel(voiceModelID) ? Language::streamingLanguages() : Language::allLanguages();
}

std::optional<QString> ModeChoiceRules::correctedModelID(const std::vector<Model>& offered,
                                                         const QString& current) {
    const bool isOffered =
        std::any_of(offered.begin(), offered.end(), [&](const Model& model) { return model.id == current; });
    // The empty list has to be ruled out before front() is called. With "a" and "b" offered, a
    // current "c" becomes "a", while "b" is left alone.
    if (offered.empty() || isOffered) {
        return std::nullopt;
    }
    return offered.front().id;
}

bool ModeChoiceRules::isSavableName(const QString& name) {
    // Characters as a reader counts them: an emoji with its skin tone, or a letter with its
    // accent, is one.
    const QString trimmed = name.trimmed();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    // toNextBoundary() gives -1 at the end, which ends the loop for short names. " A " is trimmed
    // to one character and fails; "Al" reaches two and passes, and nothing beyond the second
    // character is examined.
    while (count < minimumNameLength && characters.toNextBoundary() > 0) {
        ++count;
    }
    return count >= minimumNameLength;
}

ModeChoiceOutcome ModeChoiceRules::chooseVoiceModel(const Mode& mode, const QString& id) const {
    return change(mode, [&](Mode& m) { m.voiceModelID = id; });
}

ModeChoiceOutcome ModeChoiceRules::chooseLanguage(const Mode& mode, const QString& id) const {
    return change(mode, [&](Mode& m) { m.language = id; });
}

ModeChoiceOutcome ModeChoiceRules::chooseLanguageModel(const Mode& mode, const QString& id) const {
    return change(mode, [&](Mode& m) { m.languageModelID = id; });
}

// Runs in two passes, the switch and then the repair of the model, and merges them. The alert of
// the first pass survives because only the other fields are overwritten.
ModeChoiceOutcome ModeChoiceRules::setLanguageModelEnabled(const Mode& mode, bool enabled) const {
    ModeChoiceOutcome outcome = change(mode, [&](Mode& m) { m.languageModelEnabled = enabled; });
    // Switched on, the model row appears and repairs a model that is no longer offered.
    const ModeChoiceOutcome repaired = ensureLanguageModelAvailable(outcome.mode);
    outcome.save = outcome.save || repaired.save;
    outcome.mode = repaired.mode;
    // Compared again from the original mode, since each pass knows only its own step. If the old
    // model belonged to a cloud provider and the repair picks a local one, the first pass names a
    // provider that the final mode does not use for text.
    outcome.cloudUse = newCloudUse(mode, outcome.mode);
    return outcome;
}

ModeChoiceOutcome ModeChoiceRules::rename(const Mode& mode, const QString& name) const {
    return change(mode, [&](Mode& m) { m.name = name; });
}

ModeChoiceOutcome ModeChoiceRules::ensureLanguageModelAvailable(const Mode& mode) const {
    const auto corrected = correctedModelID(languageModelOptions(), mode.languageModelID);
    // An outcome with the same mode and no save is how "nothing to do" is reported; a mode with
    // the language model switched off keeps even an id that is no longer offered.
    if (!mode.languageModelEnabled || !corrected) {
        ModeChoiceOutcome unchanged;
        unchanged.mode = mode;
        return unchanged;
    }
    return chooseLanguageModel(mode, *corrected);
}

ModeChoiceOutcome ModeChoiceRules::change(const Mode& mode, const std::function<void(Mode&)>& edit) const {
    Mode after = mode;
    edit(after);
    return settle(mode, std::move(after));
}

// Example: German is set, translation is on and an English-only model is chosen. Round one sees
// the model and sets English, round two sees the language and switches translation off, round
// three sees the translation, and round four finds no difference and stops. Should the limit be
// reached first, the mode is returned as the last round left it.
ModeChoiceOutcome ModeChoiceRules::settle(const Mode& before, Mode after) const {
    ModeChoiceOutcome outcome;
    Mode previous = before;
    for (int round = 0; round < maxRounds; ++round) {
        // What the handlers of this round see as changed; their own edits count in the next one.
        const Mode seen = after;
        if (seen.toJson() == previous.toJson()) {
            break;
        }
        if (seen.voiceModelID != previous.voiceModelID) {
            voiceModelChanged(after, outcome);
        }
        if (seen.language != previous.language) {
            languageChanged(after, seen.language, outcome);
        }
        // Only switching on picks a model. Switching off leaves it alone, so when
        // voiceModelChanged() clears this field for another model, the two handlers do not undo
        // each other.
        if (seen.diarize != previous.diarize) {
            if (seen.diarize) {
                after.voiceModelID = Model::pvDeepgramNova2().id;
            }
            outcome.save = true;
        }
        if (seen.languageModelEnabled != previous.languageModelEnabled) {
            languageModelEnabledChanged(after, seen.languageModelEnabled, outcome);
        }
        const bool switched = seen.translateToEnglish != previous.translateToEnglish ||
                              seen.realtimeOutput != previous.realtimeOutput ||
                              seen.languageModelID != previous.languageModelID ||
                              unwatchedFields(seen) != unwatchedFields(previous);
        // A name too short to be written leaves the save flag as it was, yet it stays in the
        // outcome's mode, so the page can keep showing what is being typed.
        const bool renamed = seen.name != previous.name && isSavableName(seen.name);
        outcome.save = outcome.save || switched || renamed;
        previous = seen;
    }
    outcome.mode = std::move(after);
    outcome.cloudUse = newCloudUse(before, outcome.mode);
    return outcome;
}

void ModeChoiceRules::voiceModelChanged(Mode& mode, ModeChoiceOutcome& outcome) const {
    const std::optional<Model> model = modelManager_.getVoiceModel(mode.voiceModelID);
    // With an unknown id there is nothing to adjust by, and this handler does not ask for a save.
    if (!model) {
        logError(QStringLiteral("Voice model was not found. Something is really wrong!"));
        return;
    }
    const bool streaming = isStreamingModel(model->id);
    if (model->isEnglish() || (streaming && !isStreamingLanguage(mode.language))) {
        mode.language = Language::english().id;
    }
    if (mode.diarize && !streaming) {
        mode.diarize = false;
    }
    if (streaming && mode.realtimeOutput) {
        mode.realtimeOutput = false;
    }
    outcome.save = true;
}

// The language is the one seen at the start of the round, but the voice model is read from the
// mode being settled, where an earlier handler of the same round may already have replaced it.
void ModeChoiceRules::languageChanged(Mode& mode, const QString& language, ModeChoiceOutcome& outcome) const {
    outcome.save = true;
    const std::optional<Model> model = modelManager_.getVoiceModel(mode.voiceModelID);
    if (!model) {
        return;
    }
    if (language != Language::english().id) {
        if (model->isEnglish()) {
            mode.voiceModelID = modelManager_.getMultilingualModel(*model).id;
        }
        return;
    }
    // Done before the model is examined, so that translation also goes off when the model stays,
    // as with "large".
    mode.translateToEnglish = false;
    if (model->isEnglish() || model->id == Model::large().id || model->id == Model::largeDistil().id) {
        return;
    }
    mode.voiceModelID = modelManager_.getEnglishModel(*model).id;
}

void ModeChoiceRules::languageModelEnabledChanged(Mode& mode, bool enabled,
                                                  ModeChoiceOutcome& outcome) const {
    // In the next round the field differs again, now as switched off, and the last line of this
    // method then sets the save flag. The outcome thus carries both the alert and a save.
    if (enabled && languageModelOptions().empty()) {
        // Switching it back off is a change of its own, which writes the mode.
        outcome.alert = ModeChoiceOutcome::Alert::downloadLanguageModels;
        mode.languageModelEnabled = false;
        return;
    }
    outcome.save = true;
}

std::optional<CloudUse> ModeChoiceRules::newCloudUse(const Mode& before, const Mode& after) const {
    const auto provider = [](const std::optional<Model>& model) {
        return model && model->isCloud() ? std::optional(model->provider) : std::nullopt;
    };
    const auto voiceBefore = provider(modelManager_.getVoiceModel(before.voiceModelID));
    const auto voiceAfter = provider(modelManager_.getVoiceModel(after.voiceModelID));
    // Recordings are examined first and end the search: if both kinds go to a new provider, only
    // the recordings are named. Moving between two models of the same provider names nothing.
    if (voiceAfter && (!voiceBefore || !voiceBefore->isSameProvider(*voiceAfter))) {
        return CloudUse{CloudUse::Kind::recordings, voiceAfter->name};
    }
    const auto languageProvider = [&](const Mode& mode) {
        // A language model that is switched off counts as having no provider, so switching on a
        // cloud model is reported even though its id did not change.
        return mode.languageModelEnabled ? provider(modelManager_.getLanguageModel(mode.languageModelID))
                                         : std::nullopt;
    };
    const auto textBefore = languageProvider(before);
    const auto textAfter = languageProvider(after);
    if (textAfter && (!textBefore || !textBefore->isSameProvider(*textAfter))) {
        return CloudUse{CloudUse::Kind::text, textAfter->name};
    }
    return std::nullopt;
}
