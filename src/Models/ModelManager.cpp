/*
 * Builds the model lists, answers lookups from them and keeps the download state per model. The
 * built-in lists are constant after construction and are read without the lock, while the custom
 * lists, the state map and the tasks are read and changed under mutex_. Lookups return copies, so
 * a later change cannot alter what a caller holds. State changes release the lock before their
 * signal goes out, because mutex_ is not recursive and a directly connected slot may call back
 * into the lookups.
 */
#include "Models/ModelManager.h"

#include "Models/ModelCatalog.h"
#include "Models/ModelSources.h"

namespace {

// The speech-detection model is appended here so that searches by id or file name over allModels_
// find it as well.
std::vector<Model> concatenated(const std::vector<Model>& voice, const std::vector<Model>& language) {
    std::vector<Model> all = voice;
    all.insert(all.end(), language.begin(), language.end());
    all.push_back(Model::vadV1());
    return all;
}

std::optional<Model> findById(const std::vector<Model>& models, const QString& id) {
    for (const Model& model : models) {
        if (model.id == id) {
            return model;
        }
    }
    return std::nullopt;
}

// Comparing with exactly 1.0 works because the mark is stored as that literal and HTTP transfers
// are capped at 0.999, which gives false here.
bool isOnDisk(const std::map<QString, double>& state, const QString& id) {
    const auto found = state.find(id);
    return found != state.end() && found->second == 1.0;
}

} // namespace

ModelManager::ModelManager(std::shared_ptr<HttpClient> httpClient, std::shared_ptr<SecretStore> secretStore,
                           QObject* parent)
    : QObject(parent), voiceModels_(allVoiceModelList()), languageModels_(allLanguageModelList()),
      allModels_(concatenated(voiceModels_, languageModels_)), httpClient_(std::move(httpClient)),
      secretStore_(std::move(secretStore)), installedModelsFolder_(ModelSources::installedModelsFolder()) {
    // Leftovers go before the scan. The scan queues its marks, so downloadState_ is still empty
    // when the constructor returns.
    removeInterruptedDownloads();
    refreshDownloadedModels();
    loadCustomModels();
}

ModelManager::~ModelManager() {
    // Late callbacks of running downloads must not reach a manager that is gone.
    QHash<QString, std::shared_ptr<HttpTask>> tasks;
    {
        // The tasks are swapped out under the lock and cancelled after it, so a callback that runs
        // inside cancel() can still take mutex_.
        std::lock_guard lock(mutex_);
        tasks.swap(downloadTasks_);
    }
    for (const auto& task : tasks) {
        task->cancel();
    }
}

void ModelManager::setAxModelDownloader(std::shared_ptr<AxModelDownloader> downloader) {
    axDownloader_ = std::move(downloader);
}

void ModelManager::setInstalledModelsFolder(const QString& folder) {
    installedModelsFolder_ = folder;
}

std::vector<Model> ModelManager::customLanguageModels() const {
    std::lock_guard lock(mutex_);
    return customLanguageModels_;
}

std::vector<Model> ModelManager::customVoiceModels() const {
    std::lock_guard lock(mutex_);
    return customVoiceModels_;
}

std::map<QString, double> ModelManager::downloadState() const {
    std::lock_guard lock(mutex_);
    return downloadState_;
}

// The built-in list is asked first, so a custom model with the same id is hidden by it.
std::optional<Model> ModelManager::getVoiceModel(const QString& id) const {
    if (auto model = findById(voiceModels_, id)) {
        return model;
    }
    std::lock_guard lock(mutex_);
    return findById(customVoiceModels_, id);
}

std::optional<Model> ModelManager::getLanguageModel(const QString& id) const {
    if (auto model = findById(localLanguageModelList(), id)) {
        return model;
    }
    if (auto model = findById(cloudLanguageModelList(), id)) {
        return model;
    }
    std::lock_guard lock(mutex_);
    return findById(customLanguageModels_, id);
}

bool ModelManager::hasDownloadedVoiceModel() const {
    return !getDownloadedVoiceModels().empty();
}

// The id "base" is looked up as "base.en"; when the voice lists have no such id, the given model
// comes back unchanged.
Model ModelManager::getEnglishModel(const Model& model) const {
    if (model.id == Model::large().id) {
        return model;
    }
    return getVoiceModel(model.id + QStringLiteral(".en")).value_or(model);
}

// Cuts the id at the first dot and then at the first dash: "base-x.en" becomes "base-x", then
// "base". An id with nothing left, or a result the voice lists do not know, returns the given
// model.
Model ModelManager::getMultilingualModel(const Model& model) const {
    if (model.id == Model::large().id) {
        return model;
    }
    const QStringList pieces = model.id.split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return model;
    }
    const QStringList parts = pieces.first().split(u'-', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return model;
    }
    return getVoiceModel(parts.first()).value_or(model);
}

std::vector<Model> ModelManager::getDownloadedVoiceModels() const {
    std::lock_guard lock(mutex_);
    std::vector<Model> downloaded;
    for (const Model& model : voiceModels_) {
        if (!model.isCloud() && isOnDisk(downloadState_, model.id)) {
            downloaded.push_back(model);
        }
    }
    return downloaded;
}

std::vector<Model> ModelManager::getDownloadedLanguageModels() const {
    std::lock_guard lock(mutex_);
    std::vector<Model> downloaded;
    for (const Model& model : languageModels_) {
        if (isOnDisk(downloadState_, model.id)) {
            downloaded.push_back(model);
        }
    }
    return downloaded;
}

std::vector<Model> ModelManager::getAvailableVoiceModels(bool includeCloud) const {
    std::vector<Model> available = getDownloadedVoiceModels();
    if (includeCloud) {
        for (const Model& model : voiceModels_) {
            if (model.isCloud()) {
                available.push_back(model);
            }
        }
    }
    // Taken only now, since getDownloadedVoiceModels() locks mutex_ itself and would deadlock
    // under a lock held here.
    std::lock_guard lock(mutex_);
    available.insert(available.end(), customVoiceModels_.begin(), customVoiceModels_.end());
    return available;
}

std::vector<Model> ModelManager::getAvailableLanguageModels(bool includeCloud) const {
    std::vector<Model> available = getDownloadedLanguageModels();
    if (includeCloud) {
        for (const Model& model : languageModels_) {
            if (model.isCloud()) {
                available.push_back(model);
            }
        }
        std::lock_guard lock(mutex_);
        available.insert(available.end(), customLanguageModels_.begin(), customLanguageModels_.end());
    }
    return available;
}

bool ModelManager::isDownloaded(const Model& model) const {
    std::lock_guard lock(mutex_);
    return isOnDisk(downloadState_, model.id);
}

double ModelManager::downloadProgress(const Model& model) const {
    std::lock_guard lock(mutex_);
    const auto found = downloadState_.find(model.id);
    return found == downloadState_.end() ? 0.0 : found->second;
}

// Creates the entry if there is none, so a call made after removeDownloadState() brings the
// model's state back.
void ModelManager::setDownloadState(const QString& modelId, double value) {
    {
        std::lock_guard lock(mutex_);
        downloadState_[modelId] = value;
    }
    Q_EMIT downloadStateChanged(modelId);
}

// The signal goes out even when there was no entry to erase.
void ModelManager::removeDownloadState(const QString& modelId) {
    {
        std::lock_guard lock(mutex_);
        downloadState_.erase(modelId);
    }
    Q_EMIT downloadStateChanged(modelId);
}
