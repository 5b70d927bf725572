/*
 * Keeps the form's inputs and works out from them what may be submitted, tested and saved. The
 * setters store a value and return the form to the untested state; a provider change also picks a
 * model and a key. A test runs outside: the caller takes currentInputs(), performs the test and
 * brings both back to applyTestResult(), which compares them with the inputs of that moment.
 * makeConfiguration() then turns the same inputs into the record to save, without checking itself
 * that a test passed.
 */
#include "Views/ModelLibrary/ModelCreateState.h"

#include <algorithm>

namespace {

ModelID language(const char* id, const char* name) {
    return ModelID{QString::fromLatin1(id), QString::fromLatin1(name), ModelType::language};
}

// The id of the picker's provider record for `providerID`, OpenAI's when none matches.
QString providerRecordID(const QString& providerID) {
    // A known id comes back unchanged, while an unknown one such as "other" becomes OpenAI's. Key
    // lookup and saving both go through here, so they agree on the record.
    for (const IntelligenceProvider& provider : ModelCreateState::availableProviders()) {
        if (provider.id == providerID) {
            return provider.id;
        }
    }
    return IntelligenceProvider::openai().id;
}

} // namespace

ModelCreateState::ModelCreateState(KeyLookup keyLookup)
    : keyLookup_(std::move(keyLookup)), providerID_(IntelligenceProvider::openai().id),
      modelID_(openAIModelIDs().front().id) {
    // Needs `keyLookup_` and `providerID_`, both set in the initialiser list, so a key stored for
    // OpenAI is there from the start.
    prefillKey();
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its first entry is the model a new form starts with, so reordering the list changes
// that default.
const std::vector<ModelID>& ModelCreateState::openAIModelIDs() {
    static const std::vector<ModelID> list{ModelID::gpt4oMini(), ModelID::gpt4o(),
                                           ModelID::gpt4TurboPreview(),
                                           language("gpt-3.5-turbo", "GPT-3.5 Turbo"), ModelID::whisper1()};
    return list;
}

const std::vector<ModelID>& ModelCreateState::anthropicModelIDs() {
    static const std::vector<ModelID> list{language("claude-3-5-sonnet-20240620", "Claude 3.5 Sonnet"),
                                           language("claude-3-opus-20240229", "Claude 3 Opus"),
                                           language("claude-3-sonnet-20240229", "Claude 3 Sonnet"),
                                           language("claude-3-haiku-20240307", "Claude 3 Haiku"),
                                           language("claude-2.1", "Claude 2.1"),
                                           language("claude-2.0", "Claude 2.0"),
                                           language("claude-instant-1.2", "Claude Instant 1.2")};
    return list;
}

const std::vector<ModelID>& ModelCreateState::groqModelIDs() {
    static const std::vector<ModelID> list{
        language("llama3-8b-8192", "Llama 3 8b"), language("llama3-70b-8192", "Llama 3 70b"),
        language("gemma-7b-it", "Gemma 7b"), language("mixtral-8x7b-32768", "Mixtral 8x7b")};
    return list;
}

const std::vector<IntelligenceProvider>& ModelCreateState::availableProviders() {
    static const std::vector<IntelligenceProvider> list{
        IntelligenceProvider::openai(), IntelligenceProvider::anthropic(), IntelligenceProvider::groq(),
        IntelligenceProvider::ollama()};
    return list;
}

bool ModelCreateState::setProvider(const QString& providerID) {
    if (providerID == providerID_) {
        return false;
    }
    providerID_ = providerID;
    // Must follow the new provider id, which decides the list searched. Going from OpenAI's
    // "gpt-4o" to Anthropic finds no such id and takes the first entry,
    // "claude-3-5-sonnet-20240620".
    modelID_ = selectedModel().id;
    prefillKey();
    resetTest();
    return true;
}

bool ModelCreateState::setModelID(const QString& modelID) {
    if (modelID == modelID_) {
        return false;
    }
    modelID_ = modelID;
    resetTest();
    return true;
}

bool ModelCreateState::setAPIKey(const QString& key) {
    if (key == apiKey_) {
        return false;
    }
    // Stored as typed, spaces included, so that it stays equal to the text in the input field.
    // Trimming happens where the key is used.
    apiKey_ = key;
    resetTest();
    return true;
}

std::vector<ModelID> ModelCreateState::availableModelIDs() const {
    if (providerID_ == IntelligenceProvider::openai().id) {
        return openAIModelIDs();
    }
    if (providerID_ == IntelligenceProvider::anthropic().id) {
        return anthropicModelIDs();
    }
    if (providerID_ == IntelligenceProvider::groq().id) {
        return groqModelIDs();
    }
    if (providerID_ == IntelligenceProvider::ollama().id) {
        return ollamaModels_;
    }
    return {};
}

// The fallback does not alter `modelID_`, so the returned entry can have another id than the
// chosen one. Callers that need the exact entry must compare ids, as makeConfiguration() does.
ModelID ModelCreateState::selectedModel() const {
    const std::vector<ModelID> models = availableModelIDs();
    const auto found = std::find_if(models.begin(), models.end(),
                                    [&](const ModelID& entry) { return entry.id == modelID_; });
    if (found != models.end()) {
        return *found;
    }
    return models.empty() ? ModelID{} : models.front();
}

bool ModelCreateState::needsAPIKey() const {
    return providerID_ != IntelligenceProvider::ollama().id;
}

bool ModelCreateState::isAPIKeyMissing() const {
    return needsAPIKey() && apiKey_.trimmed().isEmpty();
}

std::optional<QString> ModelCreateState::keyProblem() const {
    if (!needsAPIKey()) {
        return std::nullopt;
    }
    // Trimming first lets a key pasted with a trailing line break pass; a line break in the middle
    // is still refused.
    const QString key = apiKey_.trimmed();
    if (std::any_of(key.begin(), key.end(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        return QStringLiteral("The API key must not contain line breaks, tabs or other control characters.");
    }
    return std::nullopt;
}

QString ModelCreateState::note() const {
    if (modelID_ == ModelID::gpt4TurboPreview().id) {
        return QStringLiteral("Credit your OpenAI account $5 to use GPT-4");
    }
    if (providerID_ == IntelligenceProvider::ollama().id) {
        return QStringLiteral("Ollama must be running to select a model");
    }
    return {};
}

QString ModelCreateState::primaryButtonText() const {
    // An optional without a value is not equal to true, so both an untested and a failed form
    // offer the test.
    return testPassed_ == true ? QStringLiteral("Save Model") : QStringLiteral("Test Connection");
}

QString ModelCreateState::resultText() const {
    if (!testPassed_) {
        return {};
    }
    return *testPassed_ ? QStringLiteral("Connection successful") : QStringLiteral("Connection failed");
}

ModelCreateState::TestInputs ModelCreateState::currentInputs() const {
    // The key is left out for a provider that needs none, so leftover text in `apiKey_` is neither
    // tested nor compared.
    return {providerID_, modelID_, needsAPIKey() ? apiKey_.trimmed() : QString()};
}

bool ModelCreateState::applyTestResult(const TestInputs& tested, bool passed, const QString& reason) {
    // Values are compared, not edits. A test of "abc" still counts after the key became "abc "
    // because both trim to the same text, but it is dropped after a change to "abcd".
    if (tested != currentInputs()) {
        return false;
    }
    testPassed_ = passed;
    failureReason_ = passed ? QString() : reason;
    return true;
}

ModelConfiguration ModelCreateState::makeConfiguration(const QString& id) {
    if (modelName_.isEmpty()) {
        // With "claude-2.1" chosen and no name typed, the name becomes "Claude 2.1". An id missing
        // from the list leaves it empty, as the fallback entry's name would describe another
        // model. The name is stored in the state so the form can show it.
        modelName_ = selectedModel().id == modelID_ ? selectedModel().name : QString();
    }
    return ModelConfiguration{id, modelName_, providerRecordID(providerID_), modelID_,
                              needsAPIKey() ? apiKey_.trimmed() : QString()};
}

void ModelCreateState::prefillKey() {
    // Replaces whatever was typed, with an empty key if nothing is stored, so one provider's key
    // is not carried over to the next.
    apiKey_ = keyLookup_ ? keyLookup_(providerRecordID(providerID_)).value_or(QString()) : QString();
}

void ModelCreateState::resetTest() {
    testPassed_.reset();
    failureReason_.clear();
}
