// Finishing a transcription: clean-up, result.txt, meta.json, recordingSaved and the hand-over
// to the completion callback.

#include "App/WhisperState.h"
#include "Audio/AudioManager.h"
#include "Core/AppEvents.h"
#include "Core/AudioDuration.h"
#include "Foundation/AtomicFile.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "Models/Model.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Platform/MainQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The form for a caller with nothing but the file: there is no write to wait for and no length
// counted from samples, so the duration is read from the file itself.
void WhisperState::finishTranscription(const QString& text, std::int64_t processingStartedAt,
                                       const QString& wavFilePath,
                                       const std::vector<RecordingSegment>& segments) {
    finish(text, processingStartedAt, wavFilePath, segments, {}, std::nullopt);
}

void WhisperState::finish(const QString& text, std::int64_t processingStartedAt, const QString& wavFilePath,
                          const std::vector<RecordingSegment>& segments, AudioWrite wavWritten,
                          std::optional<std::int64_t> recordedMs) {
    // Taken on its own so that the log shows how long the finishing took, apart from the
    // recognition before it.
    const std::int64_t finishingStartedAt = now();
    std::optional<QString> folder;
    {
        std::lock_guard lock(mutex_);
        // The folder follows from the WAV file's path and is stored, because writeMetadataFile()
        // takes its target from this member.
        activeRecordingFolderURL_ = QFileInfo(wavFilePath).absolutePath();
        folder = activeRecordingFolderURL_;
    }
    const QString cleaned = cleanUpText(text);
    // Measured after the clean-up but before any disk work, so a slow disk does not count as
    // processing time.
    const std::int64_t processingTime = now() - processingStartedAt;

    if (!folder) {
        Logging::error({"No folder URL set for the active recording"});
    } else {
        // Both files are whole for every reader before the text is handed on; the wait for the
        // disk comes after.
        writeResultFile(cleaned, *folder, DiskFlush::byCaller);
        // The duration comes from output.wav, and the history may open it on recordingSaved. Audio
        // that is not all on disk yet (told, and kept for the retries) counts as recorded.
        const bool audioWritten = !wavWritten.valid() || wavWritten.get().ok();
        // Three cases: no write to wait for, or a completed one, means that the file is measured;
        // a failed write with a known length uses that length, for example 2500 ms for 40000
        // samples; a failed write without one still falls back to the file.
        const std::int64_t duration =
            audioWritten || !recordedMs ? audioDurationMilliseconds(wavFilePath) : *recordedMs;
        const Mode mode = modeManager_.activeMode();
        Logging::info({"Initializing recording metadata"});
        RecordingMetadata metadata = buildMetadata(mode, text, cleaned, processingTime, duration, segments);
        {
            std::lock_guard lock(mutex_);
            // The metadata is moved into the member and the local is spent afterwards.
            // writeMetadataFile() reads it back from there, and updateMetadata() can fill in more
            // later.
            activeRecordingMetadata_ = std::move(metadata);
        }
        Logging::debug({"Saving recording metadata file"});
        // This comes last of the two files because a successful write posts recordingSaved, and
        // whoever reacts to it should find result.txt already there.
        writeMetadataFile(DiskFlush::byCaller);
    }
    Logging::info({now() - finishingStartedAt});

    // The text is captured by value because the call runs after finish() may have returned.
    // resultText_ is set before onComplete_, so the callback sees the new text.
    MainQueue::async(this, [this, cleaned] {
        resultText_ = cleaned;
        Q_EMIT resultTextChanged(resultText_);
        Logging::debug({"Calling on complete callback"});
        if (onComplete_) {
            onComplete_();
        }
    });
    // The two files above were written with DiskFlush::byCaller, so the flush is due here. Its
    // failures are reported from within, without holding up the text.
    flushRecordingFiles();
}

// Serves both the start and the end of a recording. Most settings come from the given mode, but
// the language model is that of the active mode, so callers pass the active mode to keep the two
// in step.
RecordingMetadata WhisperState::buildMetadata(const Mode& mode, const QString& rawText,
                                              const QString& cleaned, std::int64_t processingTime,
                                              std::int64_t duration,
                                              const std::vector<RecordingSegment>& segments) {
    RecordingMetadata metadata;
    metadata.modelKey = mode.voiceModelID;
    const std::optional<Model> voice = modelManager_.getVoiceModel(mode.voiceModelID);
    // A key that no longer leads to a voice model is still kept in modelKey; only the display name
    // stays empty.
    metadata.modelName = voice ? voice->displayName() : QString();
    if (const std::optional<Model> language = modeManager_.activeLanguageModel()) {
        metadata.languageModelName = language->name;
    }
    metadata.duration = duration;
    metadata.processingTime = processingTime;
    metadata.recordingDevice = AudioSettings::selectedDeviceID.read();
    metadata.languageSelected = mode.language;
    metadata.literalPunctuationEnabled = mode.literalPunctuation;
    metadata.translationEnabled = mode.translateToEnglish;
    metadata.rawResult = rawText;
    metadata.result = cleaned;
    metadata.realtimeEnabled = mode.realtimeOutput;
    metadata.separateSpeakersEnabled = mode.diarize;
    metadata.systemAudioEnabled = mode.useSystemAudio;
    metadata.applicationContextEnabled = mode.contextFromActiveApplication;
    // Prompt and language model result are not known yet; updateMetadata() sets them afterwards.
    metadata.prompt = QString();
    metadata.llmResult.reset();
    metadata.modeName = mode.name;
    metadata.segments = segments;
    metadata.speakers.clear();
    return metadata;
}

// A failure is logged and reported but not returned, so finish() goes on to write the metadata
// either way.
void WhisperState::writeResultFile(const QString& text, const QString& folder, DiskFlush flush) {
    Logging::debug({"Creating transcription text file"});
    const auto written =
        writeRecordingFile(QDir(folder).filePath(QStringLiteral("result.txt")), text.toUtf8(), flush);
    if (!written) {
        Logging::error({QStringLiteral("Error writing file: ") + written.error()});
        reportError(CapturedError{QStringLiteral("WhisperState"), 0, written.error()});
    }
}

void WhisperState::writeMetadataFile(DiskFlush flush) {
    std::optional<RecordingMetadata> metadata;
    std::optional<QString> folder;
    {
        // Both values are copied under one lock, and the file is written after it is released. If
        // either is missing, nothing is written and no event is posted.
        std::lock_guard lock(mutex_);
        metadata = activeRecordingMetadata_;
        folder = activeRecordingFolderURL_;
    }
    if (!metadata || !folder) {
        return;
    }
    const auto written =
        writeRecordingFile(QDir(*folder).filePath(QStringLiteral("meta.json")), metadata->fileBytes(), flush);
    if (!written) {
        reportError(CapturedError{QStringLiteral("RecordingMetadata"), 0, written.error()});
        Logging::error({QStringLiteral("Unable to write metadata file: ") + written.error()});
        // No event goes out for a file that is not on disk; retryUnsavedFiles() posts it once a
        // later retry has written the folder's files.
        return;
    }
    postNotification(AppEvent::recordingSaved, QVariant(QUrl::fromLocalFile(*folder)));
}

// Changes only the copy in memory. writeMetadataFile() has to run afterwards to bring the values
// into meta.json. Without metadata of a recording the call does nothing.
void WhisperState::updateMetadata(const std::optional<QString>& llmResult, const QString& prompt) {
    std::lock_guard lock(mutex_);
    if (!activeRecordingMetadata_) {
        return;
    }
    activeRecordingMetadata_->llmResult = llmResult;
    activeRecordingMetadata_->prompt = prompt;
}
