// User-added cloud models: one JSON file per model in the "models" folder of the application
// folder, the API key in the SecretStore under the model's id.

#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Foundation/JsonFile.h"
#include "Foundation/Logging.h"
#include "Models/ModelID.h"
#include "Models/ModelManager.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString folderMissingMessage = QStringLiteral("Could not find model configuration folder url");

// Refers to the provider instead of copying it, so it is for immediate use; makeCustomModel()
// copies the provider into the model.
struct ProviderChoice {
    const IntelligenceProvider& provider;
    QString completionPath;
};

// An id that matches none of the three comparisons, an empty one included, gets OpenAI and its
// path, so a configuration with an unknown provider still yields a model.
ProviderChoice providerFor(const QString& providerID) {
    if (providerID == IntelligenceProvider::anthropic().id) {
        return {IntelligenceProvider::anthropic(), QStringLiteral("/v1/messages")};
    }
    if (providerID == IntelligenceProvider::groq().id) {
        return {IntelligenceProvider::groq(), QStringLiteral("/openai/v1/chat/completions")};
    }
    if (providerID == IntelligenceProvider::ollama().id) {
        return {IntelligenceProvider::ollama(), QStringLiteral("/v1/chat/completions")};
    }
    return {IntelligenceProvider::openai(), QStringLiteral("/v1/chat/completions")};
}

// A missing key, a value of another type and a document that is no object all read as an empty
// string: {"id": 7} gives an empty id. Callers therefore need no checks of their own.
QString stringValue(const nlohmann::json& document, const char* key) {
    if (!document.is_object()) {
        return {};
    }
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) {
        return {};
    }
    return QString::fromStdString(found->get<std::string>());
}

QString keyLabel(const ModelConfiguration& configuration) {
    return QStringLiteral("parlavinetto API key for %1").arg(configuration.name);
}

} // namespace

std::optional<QString> ModelManager::modelConfigurationFolderURL() const {
    auto folder = appSubfolderURL(QStringLiteral("models"));
    if (!folder) {
        return std::nullopt;
    }
    return folder.value();
}

// The configuration file of `id`, or none when the id cannot name a file directly in `folder`.
std::optional<QString> ModelManager::configurationFilePath(const QString& folder, const QString& id) const {
    // Tested before the suffix is added, because "." would turn into "..json", which is no longer
    // a dot entry and could pass as a file name.
    if (id.isEmpty() || id == QStringLiteral(".") || id == QStringLiteral("..")) {
        return std::nullopt;
    }
    return fileInFolder(folder, id + QStringLiteral(".json"));
}

// The file of that name directly in `folder`, or none when the name would reach elsewhere.
std::optional<QString> ModelManager::fileInFolder(const QString& folder, const QString& name) {
    if (!isSinglePathComponent(name)) {
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(name);
    // Compares the cleaned parent folder with the cleaned target folder. For the folder /a/models,
    // "x.json" has the parent /a/models and is accepted, while "../x.json" would have /a and be
    // refused.
    if (QFileInfo(QDir::cleanPath(path)).absolutePath() !=
        QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) {
        return std::nullopt;
    }
    return path;
}

// The key goes to the store before the file is written. If the store refuses it, the method
// returns with the file untouched, so no model gets listed without the key that was just entered.
Result<void, QString> ModelManager::saveModelConfiguration(const ModelConfiguration& configuration) {
    const auto folder = modelConfigurationFolderURL();
    if (!folder) {
        logError(folderMissingMessage);
        return fail(folderMissingMessage);
    }
    const auto path = configurationFilePath(*folder, configuration.id);
    if (!path) {
        const QString message =
            QStringLiteral("Could not save model ") + QStringLiteral("its id cannot be used as a file name");
        logError(message);
        return fail(message);
    }
    if (!configuration.APIKey.isEmpty()) {
        // Without a store a non-empty key is an error, while a configuration with an empty key can
        // still be saved.
        const auto stored =
            secretStore_
                ? secretStore_->store(configuration.id, keyLabel(configuration), configuration.APIKey)
                : Result<void, QString>(fail(QStringLiteral("no keyring is available")));
        if (!stored) {
            const QString message = QStringLiteral("Could not save model ") + stored.error();
            logError(message);
            return fail(message);
        }
    } else if (secretStore_) {
        // A key removed by the user must not come back from the keyring.
        (void)secretStore_->remove(configuration.id);
    }
    ModelConfiguration withoutKey = configuration;
    // The file must not hold the key; makeCustomModel() fetches it from the store again under the
    // configuration's id.
    withoutKey.APIKey.clear();
    if (const auto saved = saveJSON(withoutKey.toJson(), *path); !saved) {
        const QString message = QStringLiteral("Could not save model ") + saved.error();
        logError(message);
        return fail(message);
    }
    // Rereads the folder, which replaces both lists and emits customModelsChanged(), so neither is
    // done here. It locks mutex_ itself and must be called without it.
    loadCustomModels();
    return {};
}

// Works in the order file, lists, key. When no usable path can be formed, the file step is skipped
// and the model still leaves the lists.
void ModelManager::deleteCustomModel(const Model& model) {
    const auto folder = modelConfigurationFolderURL();
    if (!folder) {
        logError(folderMissingMessage);
        return;
    }
    // The name of the file the model was read from wins over its id, because the two can differ: a
    // model with id "a" read from b.json must delete b.json, not a.json.
    const auto path = model.configurationFileName ? fileInFolder(*folder, *model.configurationFileName)
                                                  : configurationFilePath(*folder, model.id);
    if (path && !deleteFile(*path)) {
        // The file would bring the model back at the next start, so it keeps its key meanwhile.
        return;
    }
    // Worked out after the erasing and under the same lock. If a.json and b.json both carry the id
    // "m", deleting the first leaves the second in the list, and the key they share must stay.
    bool idStillUsed = false;
    {
        std::lock_guard lock(mutex_);
        // A model read from a file leaves with that file alone; another file of the same id stays.
        const auto deleted = [&](const Model& other) {
            return other.id == model.id && (!model.configurationFileName ||
                                            other.configurationFileName == model.configurationFileName);
        };
        std::erase_if(customLanguageModels_, deleted);
        std::erase_if(customVoiceModels_, deleted);
        const auto sameId = [&](const Model& other) { return other.id == model.id; };
        idStillUsed = std::any_of(customLanguageModels_.begin(), customLanguageModels_.end(), sameId) ||
                      std::any_of(customVoiceModels_.begin(), customVoiceModels_.end(), sameId);
    }
    if (secretStore_ && !model.id.isEmpty() && !idStillUsed) {
        if (const auto removed = secretStore_->remove(model.id); !removed) {
            logError(QStringLiteral("Could not remove the API key of model ") + model.id +
                     QStringLiteral(": ") + removed.error());
        }
    }
    Q_EMIT customModelsChanged();
}

// Looks at the custom language models and takes the first one of that provider. No value means
// that there is no such model; an empty string means that its key is missing.
std::optional<QString> ModelManager::getAPIKey(const QString& providerID) const {
    std::lock_guard lock(mutex_);
    for (const Model& model : customLanguageModels_) {
        if (model.provider.id == providerID) {
            return model.APIKey.value_or(QString());
        }
    }
    return std::nullopt;
}

void ModelManager::loadCustomModels() {
    const auto folder = modelConfigurationFolderURL();
    if (!folder) {
        logError(folderMissingMessage);
        return;
    }
    // Both lists are built aside and moved in together under one lock, so a reader on another
    // thread sees the old pair or the new one, not a half-filled list.
    std::vector<Model> language;
    std::vector<Model> voice;
    for (const QString& entry : contentsOfDirectory(*folder)) {
        auto model = makeCustomModel(entry);
        if (!model) {
            continue;
        }
        (model->type == ModelType::language ? language : voice).push_back(std::move(*model));
    }
    {
        std::lock_guard lock(mutex_);
        customLanguageModels_ = std::move(language);
        customVoiceModels_ = std::move(voice);
    }
    Q_EMIT customModelsChanged();
}

// A folder or an unreadable file gives none. Text that is not JSON still gives a model with empty
// fields, which is then a language model of OpenAI and can be deleted through its file name.
std::optional<Model> ModelManager::makeCustomModel(const QString& configurationURL) const {
    if (QFileInfo(configurationURL).isDir()) {
        logError(QStringLiteral("Could not read model config json file"));
        return std::nullopt;
    }
    // Text that is not JSON (or is nested too deeply) reads as an empty document.
    auto parsed = readJsonFile(configurationURL);
    if (!parsed.ok() && parsed.error().kind == JsonReadFailure::unreadable) {
        logError(QStringLiteral("Could not read model config json file"));
        return std::nullopt;
    }
    const nlohmann::json document = parsed.ok() ? std::move(parsed).value() : nlohmann::json();
    const ModelConfiguration configuration{stringValue(document, "id"), stringValue(document, "name"),
                                           stringValue(document, "providerID"),
                                           stringValue(document, "modelID"), stringValue(document, "APIKey")};

    QString key = configuration.APIKey;
    // A key in the store wins over one in the file. The file's key counts when there is no store,
    // the read fails or the store holds nothing for this id.
    if (secretStore_ && !configuration.id.isEmpty()) {
        if (const auto stored = secretStore_->read(configuration.id); stored && stored.value()) {
            key = *stored.value();
        }
    }
    const ProviderChoice choice = providerFor(configuration.providerID);
    // The type is not in the file but follows from modelID: "whisper-1" makes a voice model,
    // anything else, even an empty value, a language model.
    Model model(configuration.id, configuration.name,
                configuration.modelID == ModelID::whisper1().id ? ModelType::voice : ModelType::language, 10,
                10, QString());
    model.language = QStringLiteral("all");
    model.modelID = configuration.modelID;
    model.APIKey = key;
    model.provider = choice.provider;
    model.format = choice.provider;
    model.completionPath = choice.completionPath;
    // deleteCustomModel() needs this to remove exactly this file when several files share an id.
    model.configurationFileName = QFileInfo(configurationURL).fileName();
    return model;
}
