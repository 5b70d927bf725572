#pragma once

// The one owner of the model lists: the built-in catalogue, the cloud models the user added, and
// which local models are on disk or downloading. The application delegate creates it once and
// hands it to everyone who needs models.
//
// Threads: every operation that changes something runs on the main thread (the user interface,
// the HTTP client's callbacks, queued scan results). Lookups and lists may be called from any
// thread; the fields they read are guarded by a lock. Change signals are emitted on the main
// thread.
//
// Download state per model id: no entry (not on disk as far as the manager knows), 0.01
// (requested), a fraction (downloading), exactly 1.0 (on disk).
//
// The operations are defined in three files: ModelManager.cpp (construction, lookups and lists),
// ModelManagerCustomModels.cpp (user-added cloud models) and ModelManagerDownloads.cpp.

#include "Foundation/Result.h"
#include "Models/AxModelDownloader.h"
#include "Models/Model.h"
#include "Models/ModelConfiguration.h"
#include "Platform/HttpClient.h"
#include "Platform/SecretStore.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ModelManager : public QObject {
    Q_OBJECT
public:
    // Without an HTTP client downloads fail with an error; without a secret store keys of new
    // models cannot be saved. The constructor removes what interrupted downloads left in the
    // support folder, scans the disk (its marks arrive through the main queue) and loads the
    // user-added models.
    explicit ModelManager(std::shared_ptr<HttpClient> httpClient = nullptr,
                          std::shared_ptr<SecretStore> secretStore = nullptr, QObject* parent = nullptr);
    ~ModelManager() override;

    // The CoreML speech engine's downloader; without one, CoreML models cannot be downloaded.
    void setAxModelDownloader(std::shared_ptr<AxModelDownloader> downloader);
    // Where the program's own model copies are looked for (ModelSources::installedModelsFolder()
    // unless a test sets another).
    void setInstalledModelsFolder(const QString& folder);

    // Built-in lists; never change.
    const std::vector<Model>& voiceModels() const { return voiceModels_; }
    const std::vector<Model>& languageModels() const { return languageModels_; }
    const std::vector<Model>& allModels() const { return allModels_; }

    std::vector<Model> customLanguageModels() const;
    std::vector<Model> customVoiceModels() const;
    std::map<QString, double> downloadState() const;

    // Lookups and lists.
    std::optional<Model> getVoiceModel(const QString& id) const;
    std::optional<Model> getLanguageModel(const QString& id) const;
    bool hasDownloadedVoiceModel() const;
    Model getEnglishModel(const Model& model) const;
    Model getMultilingualModel(const Model& model) const;
    std::vector<Model> getAvailableVoiceModels(bool includeCloud) const;
    bool isDownloaded(const Model& model) const;
    std::vector<Model> getDownloadedVoiceModels() const;
    std::vector<Model> getAvailableLanguageModels(bool includeCloud) const;
    std::vector<Model> getDownloadedLanguageModels() const;

    // User-added cloud models.
    std::optional<QString> modelConfigurationFolderURL() const;
    Result<void, QString> saveModelConfiguration(const ModelConfiguration& configuration);
    void deleteCustomModel(const Model& model);
    std::optional<QString> getAPIKey(const QString& providerID) const;
    void loadCustomModels();
    std::optional<Model> makeCustomModel(const QString& configurationURL) const;

    // Downloads.
    // Asks the address with HEAD (60 s timeout); `completion` gets true only for status 200, on
    // the main thread. Never blocks.
    std::shared_ptr<HttpTask> remoteFileExists(const QUrl& url, std::function<void(bool)> completion);
    // A model that ships with the program is copied into place from its installed copy; only a
    // model that is neither on disk nor installed is downloaded. The downloaded file must carry
    // its format's signature. Failures of the speech-detection model, which is fetched at every
    // start, are logged; those of every other model are shown.
    void downloadModel(const Model& model);
    // Cancels a running download of the model first, so that its file cannot come back.
    void deleteModel(const Model& model);
    bool isModelDownloaded(const Model& model);
    double downloadProgress(const Model& model) const;
    std::vector<Model> getVoiceModelsInAppFolder() const;
    void refreshDownloadedModels();
    void cancelDownload(const Model& model);
    // The catalogue model that the running task downloads.
    std::optional<Model> getModel(const HttpTask* task) const;
    bool hasDownloadTask(const QString& modelId) const;
    // The client the manager downloads with, for other requests of the model library; may be none.
    HttpClient* httpClient() const { return httpClient_.get(); }
    // Why the model's last download failed (not a cancellation), until its next download starts.
    std::optional<QString> downloadFailure(const QString& modelId) const;

Q_SIGNALS:
    // Fired after a custom list changed.
    void customModelsChanged();
    // Fired after the state entry of the model id changed or was removed.
    void downloadStateChanged(const QString& modelId);
    // Fired when a download of the model id ended without its file in place (not when it was
    // cancelled), with the reason as a sentence for the user; see downloadFailure().
    void downloadFailed(const QString& modelId, const QString& reason);

private:
    void setDownloadState(const QString& modelId, double value);
    void removeDownloadState(const QString& modelId);
    void markDownloadedLater(const QString& modelId);
    void startTransfer(const Model& model, const QUrl& url);
    void finishDownload(const HttpTask* task, const HttpDownloadResult& result);
    void finishProbe(const Model& model, const HttpTask* probe, bool cancelled, const QUrl& chosen);
    // Checks the downloaded file's format and moves it into place; false when it was dropped.
    bool placeDownloadedFile(const Model& model, const QString& file);
    bool installFromProgramFiles(const Model& model);
    void reportDownloadFailure(const Model& model, const QString& description);
    void removeInterruptedDownloads();
    std::shared_ptr<HttpTask> sendProbe(const QUrl& url,
                                        std::function<void(const HttpResponse&, bool)> completion);
    std::optional<Model> getModelById(const QString& modelId) const;
    void storeTask(const QString& modelId, std::shared_ptr<HttpTask> task);
    void downloadAxModel(const Model& model);
    std::shared_ptr<HttpTask> taskFor(const QString& modelId) const;
    void forgetTask(const QString& modelId, const HttpTask* task);
    void recordFailure(const QString& modelId, const QString& reason);
    std::optional<QString> configurationFilePath(const QString& folder, const QString& id) const;
    static std::optional<QString> fileInFolder(const QString& folder, const QString& name);

    const std::vector<Model> voiceModels_;
    const std::vector<Model> languageModels_;
    const std::vector<Model> allModels_;
    std::shared_ptr<HttpClient> httpClient_;
    std::shared_ptr<SecretStore> secretStore_;
    std::shared_ptr<AxModelDownloader> axDownloader_;
    QString installedModelsFolder_;

    mutable std::mutex mutex_;
    std::vector<Model> customLanguageModels_;
    std::vector<Model> customVoiceModels_;
    std::map<QString, double> downloadState_;
    QHash<QString, std::shared_ptr<HttpTask>> downloadTasks_;
    QHash<QString, QString> downloadFailures_;
};
