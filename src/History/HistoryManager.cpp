/*
 * Keeps the list of recordings, the selection and the count in step with the folders on disk. Full
 * loads and saved recordings are read on a pool of one thread, which passes the results to the
 * main queue, where the members change; the first page and deletions use the disk on the calling
 * thread. Saves and deletions that happen during a full load are noted by folder and replayed over
 * its result, and a generation number discards a result that a newer load has overtaken. Entries
 * are matched between two loads by their cleaned folder path, not by identifier.
 */
#include "History/HistoryManager.h"

#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString describe(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

void fetchFailed(const QString& description) {
    Logging::error({QStringLiteral("Error fetching recordings: ") + description});
}

void fetchFailed(const std::error_code& error) {
    fetchFailed(describe(error));
    reportError(error);
}

} // namespace

HistoryManager::HistoryManager(QObject* parent) : QObject(parent) {
    // A single thread takes tasks in the order they were started, so a saved folder is read after
    // the loads and saves queued before it.
    pool_.setMaxThreadCount(1);
    savedObservation_ = observeNotificationScoped(
        AppEvent::recordingSaved, [this](const QVariant& object) { handleRecordingSaved(object); });
}

HistoryManager::~HistoryManager() {
    // Queued tasks hold a pointer to this object, so all of them must finish before its members
    // are destroyed.
    pool_.waitForDone();
}

void HistoryManager::setSelectedRecordingID(const QUuid& id) {
    if (id != selectedRecordingID_) {
        selectedRecordingID_ = id;
        Q_EMIT selectionChanged();
    }
}

const Recording* HistoryManager::selectedRecording() const {
    // The result points into recordings_ and holds only until the list next changes.
    const auto found = std::find_if(recordings_.begin(), recordings_.end(),
                                    [&](const Recording& entry) { return entry.id == selectedRecordingID_; });
    return found == recordings_.end() ? nullptr : &*found;
}

std::optional<Recording> HistoryManager::loadRecording(const QString& folder) {
    const QDir dir(folder);
    const QString meta = dir.filePath(QStringLiteral("meta.json"));
    if (!QFileInfo::exists(meta)) {
        return std::nullopt;
    }
    const QString converted = dir.filePath(QStringLiteral("output-converted.wav"));
    const QString audio =
        QFileInfo::exists(converted) ? converted : dir.filePath(QStringLiteral("output.wav"));
    return Recording(folder, meta, audio);
}

std::optional<std::vector<Recording>> HistoryManager::fetchRecordings(int limit, bool all) {
    const auto folder = appSubfolderURL(QStringLiteral("recordings"));
    if (!folder) {
        fetchFailed(folder.error().description);
        return std::nullopt;
    }
    std::error_code error;
    fs::directory_iterator entries(fs::path(folder.value().toStdU16String()), error);
    QStringList names;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        // Decoded as Qt decodes file names: a name that is not UTF-8 must not stop the listing.
        const QString name = QFile::decodeName(entries->path().filename().c_str());
        if (!name.startsWith(u'.')) {
            names.append(name);
        }
    }
    // An error while stepping also ends the loop above, so it is told apart from a normal end
    // here, and the names gathered so far are discarded.
    if (error) {
        fetchFailed(error);
        return std::nullopt;
    }
    // Folders are named by the seconds since 1970: as text, newest first.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    std::vector<Recording> result;
    const QDir base(folder.value());
    for (const QString& name : names) {
        if (auto recording = loadRecording(base.filePath(name))) {
            result.push_back(std::move(*recording));
            // Counted after the entry is added, so folders without meta.json do not use up the
            // limit: a page of 50 may look at more than 50 names.
            if (!all && int(result.size()) == limit) {
                break;
            }
        }
    }
    return result;
}

void HistoryManager::loadRecordings() {
    // A full load that is still reading now holds an older generation and will drop its list
    // instead of replacing this page.
    ++loadGeneration_;
    carriedIDs_.clear();
    // The list is back to its first page: reaching its end must load the rest again.
    allPulled_ = false;
    if (auto fetched = fetchRecordings(pageSize, false)) {
        totalRecordingCount_ = int(fetched->size());
        recordings_ = std::move(*fetched);
    } else {
        recordings_.clear();
    }
    Q_EMIT recordingsChanged();
    Q_EMIT countChanged();
    selectFirstRecording();
}

void HistoryManager::loadAllRecordings(std::function<void()> done) {
    const int generation = ++loadGeneration_;
    // Only the first of several overlapping loads empties the notes; a later one shares them,
    // because the earlier load may still need what they hold.
    if (backgroundLoads_++ == 0) {
        savedDuringLoad_.clear();
        deletedDuringLoad_.clear();
    }
    pool_.start([this, generation, done = std::move(done)] {
        // fetchRecordings is static and touches no member, so the worker needs no lock while the
        // main thread goes on using the list.
        auto fetched = fetchRecordings(0, true);
        MainQueue::async(this, [this, generation, done, fetched = std::move(fetched)]() mutable {
            --backgroundLoads_;
            // If one load took generation 3 and another took 4 before it returned, the first finds
            // 3 != 4 and leaves the list alone, though it still lowers the number of running
            // loads.
            if (generation == loadGeneration_) {
                std::vector<Recording> list = fetched ? std::move(*fetched) : std::vector<Recording>();
                // The worker may have read a folder just before it was deleted; without this the
                // recording would reappear.
                std::erase_if(list, [&](const Recording& entry) {
                    return deletedDuringLoad_.contains(QDir::cleanPath(entry.folderURL));
                });
                // Must come before recordings_ is replaced, since the old entries are what link
                // the old identifiers to folders.
                carryIdentifiers(list);
                recordings_ = std::move(list);
                // In folder order, so the newest ends at the front.
                for (const auto& [folder, recording] : savedDuringLoad_) {
                    applySavedRecording(recording);
                }
                if (fetched) {
                    // Taken after the saves are replayed, so it replaces the increments made when
                    // they arrived and counts none of them twice.
                    totalRecordingCount_ = int(recordings_.size());
                }
                allPulled_ = true;
                Q_EMIT recordingsChanged();
                Q_EMIT countChanged();
                Q_EMIT selectionChanged();
            }
            // The notes stay while another load is still reading, as its result needs them too.
            if (backgroundLoads_ == 0) {
                savedDuringLoad_.clear();
                deletedDuringLoad_.clear();
            }
            if (done) {
                done();
            }
        });
    });
}

// Pairs each old identifier with the new one of the same folder, then moves both forms of the
// selection across. An identifier whose folder is not in the new list is kept unchanged.
void HistoryManager::carryIdentifiers(const std::vector<Recording>& list) {
    std::map<QString, QUuid> byFolder;
    for (const Recording& entry : list) {
        byFolder.emplace(QDir::cleanPath(entry.folderURL), entry.id);
    }
    carriedIDs_.clear();
    for (const Recording& old : recordings_) {
        const auto found = byFolder.find(QDir::cleanPath(old.folderURL));
        if (found != byFolder.end()) {
            carriedIDs_.emplace(old.id, found->second);
        }
    }
    const auto carried = [&](const QUuid& id) {
        const auto found = carriedIDs_.find(id);
        return found == carriedIDs_.end() ? id : found->second;
    };
    selectedRecordingID_ = carried(selectedRecordingID_);
    for (QUuid& id : selectedRecordingIDs_) {
        id = carried(id);
    }
}

void HistoryManager::selectRecording(const Recording& recording, bool multiSelect) {
    // Captures the identifier rather than the reference, because the entry may have been moved or
    // erased by the time the queue runs this.
    MainQueue::async(this, [this, id = recording.id, multiSelect] { applySelection(id, multiSelect); });
}

void HistoryManager::applySelection(const QUuid& requested, bool multiSelect) {
    // A selection asked for just before everything was loaded names the same folder's new entry.
    const auto carried = carriedIDs_.find(requested);
    const QUuid id = carried == carriedIDs_.end() ? requested : carried->second;
    const auto found = std::find_if(recordings_.begin(), recordings_.end(),
                                    [&](const Recording& entry) { return entry.id == id; });
    if (found == recordings_.end()) {
        return;
    }
    const auto position = int(found - recordings_.begin());
    // Only a plain selection moves selectedRecordingID_; the two multi-select branches change just
    // the list of selected identifiers.
    if (!multiSelect) {
        selectedRecordingID_ = id;
        selectedRecordingIDs_ = {id};
    } else if (selectedRecordingIDs_.isEmpty()) {
        selectedRecordingIDs_ = {id};
    } else {
        // The anchor ends as the selected row furthest down the list. With rows 2 and 5 selected,
        // asking for row 8 adds 6 to 8, and asking for row 3 adds 3 and 4. If no selected
        // identifier is listed, the range starts at row 0.
        int anchor = 0;
        for (int k = 0; k < int(recordings_.size()); ++k) {
            if (selectedRecordingIDs_.contains(recordings_[size_t(k)].id)) {
                anchor = k;
            }
        }
        for (int k = std::min(position, anchor); k <= std::max(position, anchor); ++k) {
            const QUuid& entry = recordings_[size_t(k)].id;
            if (!selectedRecordingIDs_.contains(entry)) {
                selectedRecordingIDs_.append(entry);
            }
        }
    }
    Q_EMIT selectionChanged();
}

void HistoryManager::selectFirstRecording() {
    MainQueue::async(this, [this] {
        // The front entry is looked up when this runs, so it reflects changes made to the list
        // since the call.
        if (!recordings_.empty()) {
            selectRecording(recordings_.front(), false);
        }
    });
}

std::optional<QString> HistoryManager::removeRecordingFolder(const QString& folder) const {
    const auto base = appSubfolderURL(QStringLiteral("recordings"));
    if (!base) {
        return base.error().description;
    }
    const QFileInfo info(folder);
    // Tested before isDir, which follows links and would accept a link that points to a folder.
    if (info.isSymLink()) {
        return QStringLiteral("the folder is a symbolic link");
    }
    // Both sides are compared in canonical form, so links higher up in the path make no
    // difference. A path that does not exist gives an empty text, which is refused, as two empty
    // texts would compare equal. A folder one level deeper fails because its parent is not the
    // recordings folder itself.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!info.isDir() || parent.isEmpty() || parent != QFileInfo(base.value()).canonicalFilePath() ||
        info.fileName().startsWith(u'.')) {
        return QStringLiteral("the folder is not inside the recordings folder");
    }
    std::error_code error;
    fs::remove_all(fs::path(folder.toStdU16String()), error);
    if (error) {
        return describe(error);
    }
    return std::nullopt;
}

HistoryManager::DeleteOutcome HistoryManager::deleteSelectedRecordings() {
    DeleteOutcome outcome;
    for (const QUuid& id : QList<QUuid>(selectedRecordingIDs_)) {
        const auto found = std::find_if(recordings_.begin(), recordings_.end(),
                                        [&](const Recording& entry) { return entry.id == id; });
        if (found == recordings_.end()) {
            continue;
        }
        const QString folder = found->folderURL;
        // A folder that could not be removed keeps its entry in the list, and the loop goes on to
        // the next one.
        if (const auto failure = removeRecordingFolder(folder)) {
            Logging::debug({QStringLiteral("Could not delete item for ID ") +
                            id.toString(QUuid::WithoutBraces).toUpper()});
            outcome.failures.append(QDir(folder).dirName() + QStringLiteral(": ") + *failure);
            continue;
        }
        ++outcome.deleted;
        // A running load may have listed this folder already, so the deletion is noted; an earlier
        // save of it is forgotten, or the replay would put it back.
        if (backgroundLoads_ > 0) {
            deletedDuringLoad_.insert(QDir::cleanPath(folder));
            savedDuringLoad_.erase(QDir::cleanPath(folder));
        }
        std::erase_if(recordings_, [&](const Recording& entry) { return entry.id == id; });
    }
    if (outcome.deleted > 0) {
        totalRecordingCount_ = std::max(0, totalRecordingCount_ - outcome.deleted);
        Q_EMIT recordingsChanged();
        Q_EMIT countChanged();
    }
    // Runs even when nothing was deleted, so a failed deletion also brings the selection back to
    // the first recording.
    selectFirstRecording();
    return outcome;
}

void HistoryManager::handleRecordingSaved(const QVariant& object) {
    const QUrl url = object.toUrl();
    // toUrl also converts a plain string, so the type is checked too: only a real QUrl to a local
    // file gets through.
    if (object.typeId() != QMetaType::QUrl || !url.isLocalFile()) {
        return;
    }
    // Read on the history's own worker, in the order of the saves: the dictation that posted this
    // goes on to deliver its text meanwhile.
    pool_.start([this, folder = QDir::cleanPath(url.toLocalFile())] {
        if (auto recording = loadRecording(folder)) {
            listSavedRecording(std::move(*recording));
        }
    });
}

void HistoryManager::listSavedRecording(Recording recording) {
    MainQueue::async(this, [this, recording = std::move(recording)]() mutable {
        // The recording is noted as well as listed at once, because the running load will replace
        // the list it joins below. Cancelling an earlier deletion keeps a folder in only one of
        // the two collections.
        if (backgroundLoads_ > 0) {
            const QString folder = QDir::cleanPath(recording.folderURL);
            deletedDuringLoad_.erase(folder);
            savedDuringLoad_.insert_or_assign(folder, recording);
        }
        if (applySavedRecording(std::move(recording))) {
            ++totalRecordingCount_;
            Q_EMIT countChanged();
        }
        // The newest page is what is listed until the list reaches its end; a dictation a day for
        // years must not keep every recording in memory.
        if (!allPulled_ && backgroundLoads_ == 0 && recordings_.size() > std::size_t(pageSize)) {
            // A 51st entry pushes out the last one, while the count still includes it.
            recordings_.erase(recordings_.begin() + pageSize, recordings_.end());
        }
        Q_EMIT recordingsChanged();
        selectFirstRecording();
    });
}

bool HistoryManager::applySavedRecording(Recording recording) {
    const QString folder = QDir::cleanPath(recording.folderURL);
    const auto same = std::find_if(recordings_.begin(), recordings_.end(), [&](const Recording& entry) {
        return QDir::cleanPath(entry.folderURL) == folder;
    });
    if (same != recordings_.end()) {
        *same = std::move(recording);
        return false;
    }
    // Nothing is sorted here, so several saves must be applied oldest first for the newest to end
    // at the front.
    recordings_.insert(recordings_.begin(), std::move(recording));
    return true;
}
