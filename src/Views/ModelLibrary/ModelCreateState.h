#pragma once

// What the custom cloud-model sheet shows and does, apart from its widgets: the chosen provider
// and model, the API key and the optional name, the result of the last connection test, and the
// configuration that "Save Model" hands to the model manager.
//
// Any change of provider, model or key drops the test result, so "Save Model" is offered only
// for the inputs that passed a test; a result that arrives for inputs that have changed since its
// test started is dropped. The key is used trimmed, and a key that holds a control character
// (a line break, a tab) is refused before any request.

#include "Models/IntelligenceProvider.h"
#include "Models/ModelConfiguration.h"
#include "Models/ModelID.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class ModelCreateState {
public:
    // The key stored with an existing user-added model of a provider, or none.
    using KeyLookup = std::function<std::optional<QString>(const QString& providerID)>;

    // The inputs a test was started for.
    struct TestInputs {
        QString providerID;
        QString modelID;
        QString key;
        bool operator==(const TestInputs&) const = default;
    };

    explicit ModelCreateState(KeyLookup keyLookup);

    static const std::vector<ModelID>& openAIModelIDs();
    static const std::vector<ModelID>& anthropicModelIDs();
    static const std::vector<ModelID>& groqModelIDs();
    // The providers of the picker: OpenAI, Anthropic, Groq, Ollama.
    static const std::vector<IntelligenceProvider>& availableProviders();

    const QString& providerID() const { return providerID_; }
    const QString& modelID() const { return modelID_; }
    const QString& apiKey() const { return apiKey_; }
    const QString& modelName() const { return modelName_; }
    std::optional<bool> testPassed() const { return testPassed_; }
    const std::vector<ModelID>& ollamaModels() const { return ollamaModels_; }

    // Each returns whether the test result was dropped.
    bool setProvider(const QString& providerID);
    bool setModelID(const QString& modelID);
    bool setAPIKey(const QString& key);
    void setModelName(const QString& name) { modelName_ = name; }
    void setOllamaModels(std::vector<ModelID> models) { ollamaModels_ = std::move(models); }

    std::vector<ModelID> availableModelIDs() const;
    // The entry of the chosen id, else the first entry, else an empty one.
    ModelID selectedModel() const;
    bool needsAPIKey() const;
    bool isAPIKeyMissing() const;
    // Why the key cannot be used, or none.
    std::optional<QString> keyProblem() const;
    bool canSubmit() const { return !isAPIKeyMissing() && !keyProblem(); }
    QString note() const;
    QString primaryButtonText() const;
    QString resultText() const;
    // The reason of the last failed test, shown under the result.
    const QString& failureReason() const { return failureReason_; }

    TestInputs currentInputs() const;
    // Records a finished test; false (and nothing changes) when the inputs changed meanwhile.
    bool applyTestResult(const TestInputs& tested, bool passed, const QString& reason);

    // Fills an empty name with the chosen model's name and builds the configuration to save.
    ModelConfiguration makeConfiguration(const QString& id);

private:
    void prefillKey();
    void resetTest();

    KeyLookup keyLookup_;
    QString providerID_;
    QString modelID_;
    QString apiKey_;
    QString modelName_;
    std::optional<bool> testPassed_;
    QString failureReason_;
    std::vector<ModelID> ollamaModels_;
};
