// User-added cloud models: one JSON file per model in the "models" folder of the application
// folder, the API key in the SecretStore under the model's id.

#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Core/Logging.h"
#include "Models/ModelID.h"
#include "Models/ModelManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString folderMissingMessage = QStringLiteral("Could not find model configuration folder url");

struct ProviderChoice {
    const IntelligenceProvider& provider;
    QString completionPath;
};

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
    if (id.isEmpty() || id == QStringLiteral(".") || id == QStringLiteral("..") || id.contains(u'/') ||
        id.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    const QString path = QDir(folder).filePath(id + QStringLiteral(".json"));
    if (QFileInfo(QDir::cleanPath(path)).absolutePath() !=
        QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) {
        return std::nullopt;
    }
    return path;
}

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
    withoutKey.APIKey.clear();
    if (const auto saved = saveJSON(withoutKey.toJson(), *path); !saved) {
        const QString message = QStringLiteral("Could not save model ") + saved.error();
        logError(message);
        return fail(message);
    }
    loadCustomModels();
    return {};
}

void ModelManager::deleteCustomModel(const Model& model) {
    const auto folder = modelConfigurationFolderURL();
    if (!folder) {
        logError(folderMissingMessage);
        return;
    }
    if (const auto path = configurationFilePath(*folder, model.id)) {
        deleteFile(*path);
    }
    if (secretStore_ && !model.id.isEmpty()) {
        if (const auto removed = secretStore_->remove(model.id); !removed) {
            logError(QStringLiteral("Could not remove the API key of model ") + model.id +
                     QStringLiteral(": ") + removed.error());
        }
    }
    {
        std::lock_guard lock(mutex_);
        const auto sameId = [&](const Model& other) { return other.id == model.id; };
        std::erase_if(customLanguageModels_, sameId);
        std::erase_if(customVoiceModels_, sameId);
    }
    Q_EMIT customModelsChanged();
}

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

std::optional<Model> ModelManager::makeCustomModel(const QString& configurationURL) const {
    QFile file(configurationURL);
    if (QFileInfo(configurationURL).isDir() || !file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Could not read model config json file"));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const ModelConfiguration configuration{stringValue(document, "id"), stringValue(document, "name"),
                                           stringValue(document, "providerID"),
                                           stringValue(document, "modelID"), stringValue(document, "APIKey")};

    QString key = configuration.APIKey;
    if (secretStore_ && !configuration.id.isEmpty()) {
        if (const auto stored = secretStore_->read(configuration.id); stored && stored.value()) {
            key = *stored.value();
        }
    }
    const ProviderChoice choice = providerFor(configuration.providerID);
    Model model(configuration.id, configuration.name,
                configuration.modelID == ModelID::whisper1().id ? ModelType::voice : ModelType::language, 10,
                10, QString());
    model.language = QStringLiteral("all");
    model.modelID = configuration.modelID;
    model.APIKey = key;
    model.provider = choice.provider;
    model.format = choice.provider;
    model.completionPath = choice.completionPath;
    return model;
}
