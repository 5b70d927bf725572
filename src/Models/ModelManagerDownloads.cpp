// Model downloads: files go to a hidden temporary file in the support folder and are renamed to
// the model's file name only when the whole body arrived with a 2xx status and starts with the
// signature of its format; CoreML folders come through the CoreML speech engine's own downloader.
// A model installed with the program is copied into place instead of downloaded.

#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "Models/ModelCatalog.h"
#include "Models/ModelFileFormat.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Models/ProgressGate.h"
#include "Platform/MainQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

namespace {

constexpr std::chrono::milliseconds requestTimeout{60000};

// A download in progress never shows as complete: 1.0 means "on disk".
constexpr double largestRunningFraction = 0.999;

bool isAbsoluteAddress(const QUrl& url) {
    return url.isValid() && !url.isRelative() && !url.host().isEmpty();
}

// An error text from the transfer comes before the status; without one, a 404 reads "The server
// answered with HTTP status 404." Cancellations are sorted out by the caller first.
QString failureDescription(const HttpDownloadResult& result) {
    if (result.response.errorDescription) {
        return *result.response.errorDescription;
    }
    return QStringLiteral("The server answered with HTTP status %1.").arg(result.response.status);
}

// Shares a task with the callbacks that run before the call that makes it has returned.
using TaskHolder = std::shared_ptr<std::shared_ptr<HttpTask>>;

} // namespace

std::shared_ptr<HttpTask> ModelManager::remoteFileExists(const QUrl& url,
                                                         std::function<void(bool)> completion) {
    return sendProbe(url, [completion](const HttpResponse&, bool found) { completion(found); });
}

// Passes on the response beside the verdict, because finishProbe() must tell a cancelled probe
// from an address that has no file.
std::shared_ptr<HttpTask> ModelManager::sendProbe(const QUrl& url,
                                                  std::function<void(const HttpResponse&, bool)> completion) {
    if (!httpClient_) {
        logInfo(QStringLiteral("Error or file not found: ") + QStringLiteral("no HTTP client"));
        // Queued instead of called directly, so the completion does not run inside this call even
        // when there is no client to ask.
        MainQueue::async(this, [completion] { completion(HttpResponse{}, false); });
        return nullptr;
    }
    HttpRequest request;
    request.url = url;
    request.method = "HEAD";
    request.timeout = requestTimeout;
    return httpClient_->send(request, [completion](const HttpResponse& response) {
        // Just status 200 counts as found; a 404 or even a 204 gives false.
        const bool found = !response.errorDescription && response.status == 200;
        if (!found && !response.cancelled) {
            logInfo(QStringLiteral("Error or file not found: ") +
                    response.errorDescription.value_or(QStringLiteral("Unknown error")));
        }
        completion(response, found);
    });
}

// Tries the cheap ways first: the recorded state, the file on disk, the installed copy, and then a
// download through the CoreML engine or HTTP. A model with progress above zero is refused, which
// makes repeated requests harmless.
void ModelManager::downloadModel(const Model& model) {
    const double progress = downloadProgress(model);
    // A mark of "on disk" outlives a file removed outside the program; waiting on it would wait
    // forever, so such a model is downloaded again.
    const bool fileRemoved = progress >= 1.0 && !pathExists(model.localURL());
    if (fileRemoved) {
        logInfo(QStringLiteral("The file of ") + model.name +
                QStringLiteral(" is no longer on disk; it is downloaded again"));
    } else if (progress > 0) {
        Logging::debug({QStringLiteral("Already downloading ") + model.name});
        return;
    }
    // localURL() and the temporary copy depend on the file name, so a name with path parts is
    // refused before anything touches the disk. No state entry exists yet for this attempt, so
    // there is none to undo.
    if (!isSinglePathComponent(model.fileName())) {
        logError(QStringLiteral("Could not download model ") + model.id +
                 QStringLiteral(": invalid file name"));
        recordFailure(model.id, QStringLiteral("The model's file name is not valid."));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        downloadFailures_.remove(model.id);
    }
    // A value above zero makes a second call return at the progress test above. The failing exits
    // below must therefore remove the entry, or the model could not be requested again.
    setDownloadState(model.id, 0.01);
    if (pathExists(model.localURL())) {
        Logging::debug({QStringLiteral("Already downloaded ") + model.name});
        setDownloadState(model.id, 1.0);
        return;
    }
    if (installFromProgramFiles(model)) {
        setDownloadState(model.id, 1.0);
        return;
    }
    if (model.engine == EngineType::ax) {
        downloadAxModel(model);
        return;
    }
    const QUrl makerAddress(model.downloadURL());
    if (!isAbsoluteAddress(makerAddress) || !httpClient_) {
        const QString reason = httpClient_ ? QStringLiteral("invalid address ") + model.downloadURL()
                                           : QStringLiteral("no HTTP client");
        logError(QStringLiteral("Could not download ") + model.name + QStringLiteral(": ") + reason);
        removeDownloadState(model.id);
        recordFailure(model.id, QStringLiteral("The model cannot be downloaded: ") + reason);
        return;
    }
    // The host address is optional and is used only if its probe answers 200. On a 404, for
    // example, the transfer goes to makerAddress instead; without a usable host address the probe
    // is skipped.
    const QUrl hostAddress = model.hostURL ? QUrl(*model.hostURL) : QUrl();
    if (!model.hostURL || !isAbsoluteAddress(hostAddress)) {
        startTransfer(model, makerAddress);
        return;
    }
    // The probe is the model's task until the transfer starts, so that it can be cancelled.
    auto holder = std::make_shared<std::shared_ptr<HttpTask>>();
    // The holder is filled once sendProbe() has returned. The callback reads it when the answer
    // comes, so that finishProbe() knows which probe is speaking.
    QPointer<ModelManager> guard(this);
    auto probe = sendProbe(hostAddress, [guard, holder, model, hostAddress,
                                         makerAddress](const HttpResponse& response, bool found) {
        if (guard) {
            guard->finishProbe(model, holder->get(), response.cancelled, found ? hostAddress : makerAddress);
        }
    });
    *holder = probe;
    storeTask(model.id, std::move(probe));
}

void ModelManager::finishProbe(const Model& model, const HttpTask* probe, bool cancelled,
                               const QUrl& chosen) {
    // Compares the task itself, not just the id: a newer download of the same model has a
    // different task, and the old probe must not start a second transfer.
    if (!probe || taskFor(model.id).get() != probe) {
        return; // replaced meanwhile
    }
    // A progress of 0.0 means that the entry is gone, since a request sets at least 0.01.
    if (cancelled || downloadProgress(model) == 0.0) {
        // Cancelled, or the model was deleted while the address was being chosen.
        if (cancelled) {
            logInfo(QStringLiteral("Cancelled"));
        }
        // The task goes before the state, so a slot of downloadStateChanged() that asks
        // hasDownloadTask() gets false.
        forgetTask(model.id, probe);
        removeDownloadState(model.id);
        return;
    }
    // The probe stays the stored task until startTransfer() puts the transfer in its place, so
    // there is no gap in which the model has no task to cancel.
    startTransfer(model, chosen);
}

void ModelManager::startTransfer(const Model& model, const QUrl& url) {
    HttpRequest request;
    request.url = url;
    request.timeout = requestTimeout;
    TaskHolder holder = std::make_shared<std::shared_ptr<HttpTask>>();
    QPointer<ModelManager> guard(this);
    const QString modelId = model.id;
    auto onProgress = [guard, holder, modelId](qint64 written, qint64 expected) {
        // Without a known length there is no fraction, and the state stays at 0.01. A report whose
        // task is no longer stored is dropped, so a replaced transfer cannot overwrite the
        // progress of its successor.
        if (!guard || expected <= 0 || !guard->getModel(holder->get())) {
            return;
        }
        // 50 of 200 bytes give 0.25. 200 of 200 give 1.0, which is lowered to 0.999 because the
        // file has not been checked and moved yet.
        const double fraction = double(written) / double(expected);
        guard->setDownloadState(modelId, std::min(fraction, largestRunningFraction));
    };
    auto onDone = [guard, holder](const HttpDownloadResult& result) {
        if (guard) {
            guard->finishDownload(holder->get(), result);
        } else if (result.filePath) {
            // With the manager gone, nobody else will take over the finished temporary file, so it
            // is deleted here.
            QFile::remove(*result.filePath);
        }
    };
    *holder = httpClient_->download(request, applicationSupportFolderURL(), onProgress, onDone);
    storeTask(model.id, *holder);
}

// Ends a transfer in one of three ways: a file to place, a cancellation that is just logged, or a
// failure that is reported. The clean-up of task and state is the same for all three and is
// queued.
void ModelManager::finishDownload(const HttpTask* task, const HttpDownloadResult& result) {
    const auto model = getModel(task);
    if (!model) {
        // The task was replaced or forgotten, so its file belongs to no current download and must
        // not take the model's name.
        if (result.filePath) {
            QFile::remove(*result.filePath);
        }
        return;
    }
    bool inPlace = false;
    if (result.filePath) {
        inPlace = placeDownloadedFile(*model, *result.filePath);
    } else if (result.response.cancelled) {
        logInfo(QStringLiteral("Cancelled"));
    } else {
        reportDownloadFailure(*model, failureDescription(result));
    }
    // Copied because the queued block runs after this method and its local model are gone.
    const QString modelId = model->id;
    const QString localPath = model->localURL();
    MainQueue::async(this, [this, modelId, localPath, task, inPlace] {
        // The task pointer is just compared here, not dereferenced. If a newer task is stored
        // under the id by now, it stays.
        forgetTask(modelId, task);
        // This also wipes the marks that the scan in placeDownloadedFile() queued earlier, which
        // is why the folder is scanned again afterwards. After a success the state goes from 0.999
        // to no entry and ends at 1.0 when the new mark arrives.
        removeDownloadState(modelId);
        refreshDownloadedModels();
        // A file just moved into place is on disk whatever its kind.
        if (inPlace && pathExists(localPath)) {
            markDownloadedLater(modelId);
        }
    });
}

// The format is checked before the move, so a bad download leaves a file already under the model's
// name untouched. Both failing paths delete the temporary file and record the reason themselves;
// the caller needs just the result.
bool ModelManager::placeDownloadedFile(const Model& model, const QString& file) {
    if (const auto format = checkModelFileFormat(model, file); !format) {
        QFile::remove(file);
        logError(QStringLiteral("The download of ") + model.name + QStringLiteral(" was deleted: ") +
                 format.error());
        reportDownloadFailure(model, format.error());
        return false;
    }
    if (const auto moved = moveItem(file, model.localURL()); !moved) {
        QFile::remove(file);
        // Clears whatever is under the model's name after the failed move and drops the state
        // entry, so the model does not show as present.
        deleteModel(model);
        reportError(CapturedError{QStringLiteral("ModelManager"), 0, moved.error()});
        logError(QStringLiteral("Error saving file: ") + moved.error());
        recordFailure(model.id, QStringLiteral("The file could not be saved: ") + moved.error());
        return false;
    }
    // Sent after the move, so that a listener finds the file in its final place.
    postNotification(AppEvent::modelDownloadComplete);
    refreshDownloadedModels();
    return true;
}

// False covers both "no installed copy" and "copying failed"; in either case downloadModel()
// carries on with a download. CoreML models are folders rather than single files and are left out.
bool ModelManager::installFromProgramFiles(const Model& model) {
    if (model.engine == EngineType::ax || installedModelsFolder_.isEmpty()) {
        return false;
    }
    const QString installed = QDir(installedModelsFolder_).filePath(model.fileName());
    if (!QFileInfo(installed).isFile()) {
        return false;
    }
    // Copied beside its place first, so that the model's name never holds half a file.
    const QString copy =
        QDir(applicationSupportFolderURL()).filePath(temporaryDownloadPrefix + model.fileName());
    // QFile::copy() does not overwrite, so a copy left by an earlier attempt would make this one
    // fail. The shared prefix lets removeInterruptedDownloads() clear a copy that was cut short.
    QFile::remove(copy);
    if (!QFile::copy(installed, copy)) {
        logError(QStringLiteral("Could not copy ") + installed + QStringLiteral(" into the support folder"));
        return false;
    }
    if (const auto moved = moveItem(copy, model.localURL()); !moved) {
        QFile::remove(copy);
        logError(QStringLiteral("Could not install ") + model.name + QStringLiteral(": ") + moved.error());
        return false;
    }
    logInfo(QStringLiteral("Installed ") + model.name + QStringLiteral(" from ") + installed);
    return true;
}

void ModelManager::reportDownloadFailure(const Model& model, const QString& description) {
    const QString title =
        QStringLiteral("Error downloading ") + model.displayName() + QStringLiteral(" model");
    // Recorded ahead of the branch, so downloadFailed() is emitted and downloadFailure() has an
    // answer for the speech-detection model too, which shows no alert.
    recordFailure(model.id, description);
    if (model.type == ModelType::vad) {
        // Asked for at every start, in the background: an offline start must not greet the user
        // with an alert. Speech trimming stays off until the model is there.
        logError(title + QStringLiteral(": ") + description);
        return;
    }
    showErrorAlert(title, description);
}

void ModelManager::removeInterruptedDownloads() {
    // Filtered by hand: a name filter would compile a regular expression at every start.
    const QDir support(applicationSupportFolderURL());
    // The temporary files are hidden, and QDir would leave them out without the Hidden flag. The
    // constructor runs this before the manager can start a download, so a match is not one of its
    // own running transfers.
    for (const QString& name : support.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(temporaryDownloadPrefix) && QFile::remove(support.filePath(name))) {
            logInfo(QStringLiteral("Removed the rest of an interrupted download: ") + name);
        }
    }
}

// Hands the work to the CoreML engine's downloader. No HttpTask is stored for it, so
// hasDownloadTask() stays false and cancelDownload() returns without doing anything.
void ModelManager::downloadAxModel(const Model& model) {
    if (!axDownloader_) {
        logError(QStringLiteral("Could not download ") + model.name +
                 QStringLiteral(": the CoreML speech engine is not available"));
        removeDownloadState(model.id);
        return;
    }
    // The downloader expects the bare variant: "ax-base" becomes "base". The id is copied first
    // because remove() changes the string it is called on.
    const QString variant = QString(model.id).remove(QStringLiteral("ax-"));
    // Shared with the progress callback, which outlives this method. The gate decides from the
    // current time and the finished flag which reports reach the main thread.
    auto gate = std::make_shared<ProgressGate>(500);
    const QString modelId = model.id;
    // Reports come from the engine's threads; the manager is looked at on the main thread only.
    QPointer<ModelManager> guard(this);
    axDownloader_->download(
        variant, applicationSupportFolderURL(), ModelSources::coreMLModelRepository,
        [gate, guard, modelId](double fraction, bool finished) {
            if (gate->pass(QDateTime::currentMSecsSinceEpoch(), finished)) {
                MainQueue::async([guard, modelId, fraction] {
                    if (guard) {
                        // This fraction is not capped as in startTransfer(), so a reported 1.0
                        // marks the model as on disk.
                        guard->setDownloadState(modelId, fraction);
                    }
                });
            }
        },
        [guard, modelId](const Result<QString, QString>& folder) {
            // Success needs nothing more here, as the state comes from the progress reports.
            if (folder) {
                return;
            }
            writeToStandardOutput(folder.error() + u'\n');
            // Left at its last fraction, the model would show as downloading for good and refuse
            // every new attempt.
            MainQueue::async([guard, modelId, reason = folder.error()] {
                if (!guard) {
                    return;
                }
                // Removed before the failure is reported, so that a listener which at once asks
                // for the model again is not turned away as already downloading.
                guard->removeDownloadState(modelId);
                if (const auto failed = guard->getModelById(modelId)) {
                    guard->reportDownloadFailure(*failed, reason);
                }
            });
        });
}

void ModelManager::deleteModel(const Model& model) {
    // A download still running would put the file back when it ends.
    if (const auto task = taskFor(model.id)) {
        task->cancel();
    }
    // The same test as in downloadModel(): a name with path parts could point at a file outside
    // the support folder, and deleting that must not happen.
    if (isSinglePathComponent(model.fileName())) {
        deleteFile(model.localURL());
    }
    removeDownloadState(model.id);
}

// The scan queues its marks, so this answer still rests on the state from before it. What the scan
// finds shows after the main queue has run.
bool ModelManager::isModelDownloaded(const Model& model) {
    refreshDownloadedModels();
    return isDownloaded(model);
}

// Reads the folder itself rather than the recorded state, so it also finds files whose marks have
// not arrived yet. The break gives one model per file, the first in the list with that name.
std::vector<Model> ModelManager::getVoiceModelsInAppFolder() const {
    std::vector<Model> found;
    for (const QString& entry : contentsOfDirectory(applicationSupportFolderURL())) {
        if (!entry.endsWith(QStringLiteral(".bin"))) {
            continue;
        }
        const QString name = QFileInfo(entry).fileName();
        for (const Model& model : voiceModels_) {
            if (model.fileName() == name) {
                found.push_back(model);
                break;
            }
        }
    }
    return found;
}

// Adds marks but takes none away: a model whose file has vanished keeps its 1.0 until its state is
// removed, a case downloadModel() allows for. Files that match no catalogue name are ignored.
void ModelManager::refreshDownloadedModels() {
    for (const QString& entry : contentsOfDirectory(applicationSupportFolderURL())) {
        // The speech-detection model (".onnx") counts too: without it, speech trimming would
        // never switch on again after a restart.
        if (!entry.endsWith(QStringLiteral(".bin")) && !entry.endsWith(QStringLiteral(".gguf")) &&
            !entry.endsWith(QStringLiteral(".onnx"))) {
            continue;
        }
        const QString name = QFileInfo(entry).fileName();
        for (const Model& model : allModels_) {
            if (model.fileName() == name) {
                markDownloadedLater(model.id);
                break;
            }
        }
    }
    const QString coreMLFolder = coreMLModelsFolderPath();
    if (!pathExists(coreMLFolder)) {
        return;
    }
    namespace fs = std::filesystem;
    // With an error code the iterator reports a failure instead of throwing, both when it opens
    // the folder and at each increment, and the loop ends on the first one.
    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(coreMLFolder).toStdString()), error);
    QStringList names;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        names.append(QFile::decodeName(QByteArray::fromStdString(entries->path().filename().string())));
    }
    // The names were collected first and nothing is marked yet, so a listing that breaks off
    // halfway marks no CoreML model at all.
    if (error) {
        writeToStandardOutput(QStringLiteral("Error enumerating files at ") + coreMLFolder +
                              QStringLiteral(": ") + QString::fromStdString(error.message()) + u'\n');
        return;
    }
    for (QString name : names) {
        // Turns a folder name back into a model id: "openai_whisper-base" becomes "ax-base", the
        // id from which downloadAxModel() derives the variant "base".
        markDownloadedLater(name.replace(QStringLiteral("openai_whisper-"), QStringLiteral("ax-")));
    }
}

// Just asks the task to stop. The task and the state entry are removed when its callback reports
// the cancellation, in finishProbe() or finishDownload().
void ModelManager::cancelDownload(const Model& model) {
    const auto task = taskFor(model.id);
    if (!task) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        const auto state = downloadState_.find(model.id);
        // A model without an entry has nothing running that is still wanted, and one at 1.0 is
        // already in place. The lock is released before cancel(), whose callbacks may need it.
        if (state == downloadState_.end() || state->second == 1.0) {
            return;
        }
    }
    task->cancel();
}

std::optional<Model> ModelManager::getModel(const HttpTask* task) const {
    QString modelId;
    {
        std::lock_guard lock(mutex_);
        for (auto entry = downloadTasks_.cbegin(); entry != downloadTasks_.cend(); ++entry) {
            // A null task matches nothing, not even an entry that holds a null pointer.
            if (task && entry.value().get() == task) {
                modelId = entry.key();
                break;
            }
        }
    }
    // A null id means that no entry held the task, as happens once it was replaced or forgotten.
    if (modelId.isNull()) {
        logError(QStringLiteral("Could not find download task entry"));
        return std::nullopt;
    }
    const auto model = getModelById(modelId);
    if (!model) {
        logError(QStringLiteral("Could not find model in model list"));
    }
    return model;
}

// Searches the constant catalogue, hence no lock; user-added models are not found here.
std::optional<Model> ModelManager::getModelById(const QString& modelId) const {
    for (const Model& model : allModels_) {
        if (model.id == modelId) {
            return model;
        }
    }
    return std::nullopt;
}

std::optional<QString> ModelManager::downloadFailure(const QString& modelId) const {
    std::lock_guard lock(mutex_);
    const auto found = downloadFailures_.constFind(modelId);
    return found == downloadFailures_.cend() ? std::nullopt : std::optional<QString>(*found);
}

// The reason is stored and the lock released before the signal, so that a slot can call
// downloadFailure() at once and get the new text.
void ModelManager::recordFailure(const QString& modelId, const QString& reason) {
    {
        std::lock_guard lock(mutex_);
        downloadFailures_.insert(modelId, reason);
    }
    Q_EMIT downloadFailed(modelId, reason);
}

bool ModelManager::hasDownloadTask(const QString& modelId) const {
    return taskFor(modelId) != nullptr;
}

// Gives null for an unknown id. The returned pointer shares ownership, so the task stays alive for
// the caller even if it is replaced meanwhile.
std::shared_ptr<HttpTask> ModelManager::taskFor(const QString& modelId) const {
    std::lock_guard lock(mutex_);
    return downloadTasks_.value(modelId);
}

void ModelManager::storeTask(const QString& modelId, std::shared_ptr<HttpTask> task) {
    std::shared_ptr<HttpTask> earlier;
    {
        std::lock_guard lock(mutex_);
        earlier = downloadTasks_.value(modelId);
        // The new task is in place before the earlier one is cancelled. The callback of the old
        // one then finds another task under the id and leaves the new download's state alone.
        downloadTasks_.insert(modelId, std::move(task));
    }
    // A replaced download would otherwise keep running with nobody to finish it.
    if (earlier) {
        earlier->cancel();
    }
}

void ModelManager::forgetTask(const QString& modelId, const HttpTask* task) {
    std::lock_guard lock(mutex_);
    const auto found = downloadTasks_.find(modelId);
    // A late end of an old download must not erase the task of a newer one with the same id.
    if (found != downloadTasks_.end() && found.value().get() == task) {
        downloadTasks_.erase(found);
    }
}

void ModelManager::markDownloadedLater(const QString& modelId) {
    // Queued even when the caller is on the main thread, so a scan emits no signals while it is
    // still running, and marks found in the constructor arrive when others can have connected.
    MainQueue::async(this, [this, modelId] { setDownloadState(modelId, 1.0); });
}
