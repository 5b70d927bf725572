#include "History/HistoryManager.h"

#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/FileOperations.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

HistoryManager::HistoryManager(QObject* parent) : QObject(parent) {
    savedObservation_ = observeNotificationScoped(AppEvent::recordingSaved, [this](const QVariant& object) {
        const QUrl url = object.toUrl();
        if (url.isLocalFile()) {
            insertSavedRecording(url.toLocalFile());
        }
    });
}

Recording HistoryManager::recordingAt(const QString& folder) {
    const QDir dir(folder);
    const QString converted = dir.filePath(QStringLiteral("output-converted.wav"));
    const QString audio =
        QFileInfo::exists(converted) ? converted : dir.filePath(QStringLiteral("output.wav"));
    return Recording(folder, dir.filePath(QStringLiteral("meta.json")), audio);
}

void HistoryManager::loadRecordings() {
    recordings_.clear();
    const auto folder = appSubfolderURL(QStringLiteral("recordings"));
    if (folder) {
        QStringList names;
        for (const QString& entry : contentsOfDirectory(folder.value())) {
            const QFileInfo info(entry);
            bool numeric = false;
            info.fileName().toLongLong(&numeric);
            if (numeric && info.isDir() && !info.isSymLink()) {
                names << entry;
            }
        }
        // Folder names are the seconds since 1970 at the start: newest first.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).fileName().toLongLong() > QFileInfo(b).fileName().toLongLong();
        });
        for (qsizetype i = 0; i < names.size() && i < pageSize; ++i) {
            recordings_.push_back(recordingAt(names[i]));
        }
    }
    selectedFolder_ =
        recordings_.empty() ? std::nullopt : std::optional<QString>(recordings_.front().folderURL);
    Q_EMIT recordingsChanged();
}

void HistoryManager::insertSavedRecording(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    Recording recording = recordingAt(clean);
    const auto same = std::find_if(recordings_.begin(), recordings_.end(), [&](const Recording& entry) {
        return QDir::cleanPath(entry.folderURL) == clean;
    });
    if (same != recordings_.end()) {
        *same = std::move(recording);
    } else {
        recordings_.insert(recordings_.begin(), std::move(recording));
    }
    Q_EMIT recordingsChanged();
}
