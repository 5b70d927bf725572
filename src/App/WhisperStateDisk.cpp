// The recording's files on a disk that fails: meta.json when the recording starts, the files
// kept in memory when a write fails, the retries until the disk has room, and telling the user.

#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"
#include "Platform/MainQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <set>

namespace {

// This is the pause between two retries in milliseconds, so files held in memory are tried again
// about every 5 s while a problem lasts.
constexpr int diskRetryIntervalMs = 5000;

} // namespace

// Nothing is stored or written while the recorder has no active folder. Texts, segments, duration
// and processing time are still empty or zero at this point; finish() builds the metadata anew and
// writes it over the same meta.json.
void WhisperState::writeStartMetadata() {
    const std::optional<QString> folder = recorder_.activeRecordingFolderURL();
    if (!folder) {
        return;
    }
    RecordingMetadata metadata = buildMetadata(modeManager_.activeMode(), {}, {}, 0, 0, {});
    metadata.state = RecordingMetadata::recordingState;
    {
        // Metadata and folder change together under mutex_, because writeMetadataFile() reads them
        // as a pair under the same lock. The disk write below runs after the lock is released.
        std::lock_guard lock(mutex_);
        activeRecordingMetadata_ = metadata;
        activeRecordingFolderURL_ = *folder;
    }
    (void)writeRecordingFile(QDir(*folder).filePath(QStringLiteral("meta.json")), metadata.fileBytes());
}

Result<void, QString> WhisperState::writeRecordingFile(const QString& path, const QByteArray& bytes,
                                                       DiskFlush flush) {
    // A failure is told to the user's side here and also returned, so a caller that drops the
    // result, as writeStartMetadata() does, loses no report.
    auto written = pendingFiles_.write(path, bytes, flush);
    if (!written) {
        tellUnwritten(path, written.error());
    }
    return written;
}

void WhisperState::flushRecordingFiles() {
    // Files written with DiskFlush::byCaller can still fail at this later step; each such file is
    // reported like a failed write.
    for (const auto& [path, reason] : pendingFiles_.flush()) {
        tellUnwritten(path, reason);
    }
}

void WhisperState::tellUnwritten(const QString& path, const QString& reason) {
    logError(QStringLiteral("Could not write %1: %2").arg(path, reason));
    // The log entry is made at once on the calling thread, while the problem state, the timer and
    // the alert are left to the main thread. Path and reason are captured by value because the
    // queued call runs after this method has returned.
    MainQueue::async(this, [this, path, reason] { updateDiskProblem(path, reason); });
}

void WhisperState::audioWriteProblemChanged(const QString& error) {
    // An empty error clears the audio's part of the problem; updateDiskProblem() then decides
    // whether text files are still waiting.
    audioWriteProblem_ = error;
    const std::optional<QString> folder = recorder_.activeRecordingFolderURL();
    updateDiskProblem(folder ? QDir(*folder).filePath(QStringLiteral("output.wav")) : QString(), error);
}

void WhisperState::updateDiskProblem(const QString& path, const QString& reason) {
    // The problem ends only when both sources are clear: no audio error and no pending file. If
    // the audio recovers while result.txt is still pending, the timer keeps running.
    if (audioWriteProblem_.isEmpty() && !pendingFiles_.hasPending()) {
        diskRetryTimer_.stop();
        if (!diskProblem_.isEmpty()) {
            logInfo(QStringLiteral("Everything of the recordings is written to disk again"));
            diskProblem_.clear();
            Q_EMIT diskProblemChanged(diskProblem_);
        }
        return;
    }
    startRetry();
    // An empty reason comes from a mere re-check after a retry. It keeps the timer going but
    // changes no message, and a repeated reason emits no second signal.
    if (reason.isEmpty() || reason == diskProblem_) {
        return;
    }
    // One alert is shown per stretch of trouble. If result.txt fails first and meta.json then
    // fails for a different reason, the second only updates diskProblem_; the next alert needs the
    // problem to be cleared first.
    const bool toldAlready = !diskProblem_.isEmpty();
    diskProblem_ = reason;
    Q_EMIT diskProblemChanged(diskProblem_);
    if (toldAlready || shuttingDown_) {
        return;
    }
    const bool audio = path.endsWith(QStringLiteral("/output.wav"));
    showErrorAlert(audio ? QStringLiteral("The audio of the recording could not be saved")
                         : QStringLiteral("The recording's text could not be saved"),
                   QStringLiteral("%1 could not be written: %2. It is kept in memory and written as soon as "
                                  "the disk has room again (it is lost if parlavinetto quits first).")
                       .arg(path.isEmpty() ? QStringLiteral("The recording") : path, reason));
}

void WhisperState::startRetry() {
    // Starting a running timer again would set it back to the full 5 s, so failures in quick
    // succession could put the retry off again and again.
    if (!diskRetryTimer_.isActive()) {
        diskRetryTimer_.start(diskRetryIntervalMs);
    }
}

QStringList WhisperState::retryUnsavedFiles() {
    // The audio first: the metadata and text written after it never speak of audio the disk lacks.
    QStringList written;
    const auto audio = recorder_.retryUnsavedAudio();
    for (const QString& path : audio.get()) {
        written << path;
    }
    written << pendingFiles_.retry();
    // A set, so that a folder in which several files were written gets one notification instead of
    // one per file.
    std::set<QString> folders;
    for (const QString& path : written) {
        folders.insert(QFileInfo(path).absolutePath());
    }
    // With an idle capture there is no folder to leave out, and an empty optional differs from
    // every folder in the comparison below.
    const std::optional<QString> recording =
        capture_.load() == Capture::idle ? std::nullopt : recorder_.activeRecordingFolderURL();
    for (const QString& folder : folders) {
        // The history shows it as it is now; a recording still being made is shown when it ends.
        if (folder != recording && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("meta.json")))) {
            postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(folder)));
        }
    }
    // Empty arguments bring no new problem; the call only checks whether the timer can stop and
    // the message can be cleared.
    MainQueue::async(this, [this] { updateDiskProblem({}, {}); });
    QStringList unsaved = pendingFiles_.pendingPaths();
    for (const QString& path : recorder_.unsavedAudioPaths()) {
        unsaved << path;
    }
    return unsaved;
}
