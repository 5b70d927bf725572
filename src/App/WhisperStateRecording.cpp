// Recording start, stop and cancel, trimming to speech, and the transcription of a file.

#include "App/WhisperState.h"
#include "Audio/AudioFileConversion.h"
#include "Audio/Recorder.h"
#include "Core/Alerts.h"
#include "Core/FileOperations.h"
#include "Core/MainThreadCall.h"
#include "Core/SampleUtilities.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"
#include "Platform/FreeMemory.h"
#include "Speech/vad/Parladiarize.h"

#include <QDir>
#include <atomic>

namespace {

// Completes once, however often the recorder calls back.
struct Completion {
    std::promise<void> promise;
    std::atomic<bool> done = false;

    void complete() {
        if (!done.exchange(true)) {
            promise.set_value();
        }
    }
};

} // namespace

bool WhisperState::claimCapture(Capture from, Capture to) {
    return capture_.compare_exchange_strong(from, to);
}

void WhisperState::prepareForNewRecording() {
    if (MainQueue::isMainThread()) {
        resetForNewRecording();
    } else {
        MainQueue::async(this, [this] { resetForNewRecording(); });
    }
}

void WhisperState::resetForNewRecording() {
    streamFailed_ = false;
    recognitionFailed_ = false;
    liveRestarted_ = false;
    windowNames_.forget();
    {
        std::lock_guard lock(mutex_);
        activeRecordingMetadata_.reset();
        activeRecordingFolderURL_.reset();
        activeRecordingStartedAt_ = now();
        pipelineAudio_ = {};
        systemConfirmedSegments_.clear();
        systemUnconfirmedSegments_.clear();
        microphoneConfirmedSegments_.clear();
        microphoneUnconfirmedSegments_.clear();
    }
    resultText_.clear();
    resultTextSegments_.clear();
    realtimeText_.clear();
    setLiveTextStopReason(QString());
    Q_EMIT resultTextChanged(resultText_);
    Q_EMIT resultTextSegmentsChanged();
    Q_EMIT realtimeTextChanged(realtimeText_);
    voiceModelUnloadTimer_.stop();
    targetTranscribeProgress_ = 0;
    activeTranscribeProgress_ = 0;
    Q_EMIT activeTranscribeProgressChanged(0);
    // The running timer stops itself at its next tick: the target is 0 now.
    transcribeProgressTimer_.clear();
}

Result<void, RecorderError> WhisperState::startRecording() {
    if (!claimCapture(Capture::idle, Capture::starting)) {
        Logging::debug({"A recording is already starting or running; the start is ignored"});
        return {};
    }
    const auto started = callOnMainThread(this, [this] {
        resetForNewRecording();
        return recorder_.startRecording();
    });
    if (!started || !*started) {
        capture_ = Capture::idle;
        updateState(RecordingState::ready);
        return fail(started ? started->error()
                            : RecorderError{RecorderError::Kind::couldNotStartRecording, {}});
    }
    // The capture already runs; the file is there before a stop or a cancel can come.
    writeStartMetadata();
    capture_ = Capture::recording;
    // Queued here rather than by the live path's task, so that a stop right after the start can
    // never be overtaken by it.
    updateState(RecordingState::recording);
    if (modeManager_.activeMode().realtimeOutput) {
        const std::uint64_t generation = liveGeneration_.load();
        startTask([this, generation] { runLivePath(generation); });
    }
    return {};
}

void WhisperState::stopRecording() {
    if (!claimCapture(Capture::recording, Capture::stopping)) {
        Logging::debug({"No recording to stop"});
        return;
    }
    updateState(RecordingState::processing);
    startTask([this] { runStopPipeline(); });
}

void WhisperState::runStopPipeline() {
    auto stopped = std::make_shared<Completion>();
    std::future<void> stoppedFuture = stopped->promise.get_future();
    const bool asked = callOnMainThread(this, [this, stopped] {
                           recorder_.stopRecording([stopped] { stopped->complete(); });
                       }).has_value();
    if (asked) {
        stoppedFuture.wait();
    }
    endLivePath();
    stopStreamTranscribers();
    finishWebSocketSessions();

    std::vector<float> samples =
        callOnMainThread(this, [this] { return recordedSamples(); }).value_or(std::vector<float>{});
    if (samples.empty()) {
        Logging::error({"No samples found in the recording"});
        samples = {0.0f};
    }
    capture_ = Capture::idle;
    transcribe(std::move(samples), false);
    // The recording and the recognition's buffers were freed on this worker's arena, which keeps
    // them otherwise: dictation after dictation, the process would only grow.
    returnFreeMemoryToTheSystem();
}

std::vector<float> WhisperState::recordedSamples() {
    std::vector<float> samples = recorder_.microphoneFloatData();
    if (modeManager_.activeMode().useSystemAudio) {
        samples = mixSamples(samples, recorder_.systemFloatData());
    }
    return samples;
}

void WhisperState::saveRecordingBeforeQuit() {
    // From here on a transcription that ends delivers nothing and writes no result over the
    // recording's files, and a failure is not told.
    shuttingDown_ = true;
    AudioWrite audio;
    if (claimCapture(Capture::recording, Capture::stopping)) {
        recorder_.cancelRecording();
        endLivePath();
        stopStreamTranscribers();
        closeWebSocketSessions();
        audio = recorder_.writeWavFile(recordedSamples());
    } else if (currentState_ == RecordingState::processing || capture_.load() == Capture::stopping) {
        // The stop pipeline writes output.wav; one that has not begun to is written here.
        {
            std::lock_guard lock(mutex_);
            audio = pipelineAudio_;
        }
        if (!audio.valid()) {
            audio = recorder_.writeWavFile(recordedSamples());
        }
    }
    if (audio.valid()) {
        saveKnownMetadata();
        if (const auto written = audio.get()) {
            logInfo(QStringLiteral("The recording was saved before quitting"));
        } else {
            logError(QStringLiteral("The recording could not be saved before quitting: ") + written.error());
        }
    }
    for (const QString& path : retryUnsavedFiles()) {
        logError(QStringLiteral("Could not be saved before quitting: %1 (%2)").arg(path, diskProblem_));
    }
}

void WhisperState::saveKnownMetadata() {
    std::optional<RecordingMetadata> metadata = activeRecordingMetadata();
    const std::optional<QString> folder = activeRecordingFolderURL();
    // A recording whose transcription was written has its metadata on disk already.
    if (!metadata || !folder || !metadata->isRecording()) {
        return;
    }
    metadata->duration = std::int64_t(recordedSamples().size()) * 1000 / recorderSampleRate;
    (void)writeRecordingFile(QDir(*folder).filePath(QStringLiteral("meta.json")), metadata->fileBytes());
}

void WhisperState::finishAfterLostMicrophone(bool soundServerGone, const QString& reason) {
    if (capture_.load() != Capture::recording) {
        return;
    }
    logError(QStringLiteral("The recording lost its input: ") + reason);
    showErrorAlert(QStringLiteral("Recording stopped"),
                   soundServerGone ? QStringLiteral("The sound server stopped during the recording. What was "
                                                    "recorded until then is transcribed.")
                                   : QStringLiteral("The microphone was disconnected during the recording. "
                                                    "What was recorded until then is transcribed."));
    stopRecording();
}

void WhisperState::cancelRecording() {
    const RecordingState state =
        callOnMainThread(this, [this] { return currentState_; }).value_or(RecordingState::ready);
    if (state != RecordingState::recording) {
        scheduleModelUnloadTimer();
        return;
    }
    if (!claimCapture(Capture::recording, Capture::stopping)) {
        return; // already being stopped
    }
    endLivePath();
    const std::optional<QString> folder = callOnMainThread(this, [this] {
                                              recorder_.cancelRecording();
                                              return recorder_.activeRecordingFolderURL();
                                          }).value_or(std::nullopt);
    stopStreamTranscribers();
    closeWebSocketSessions();
    // The user was told the recording is deleted: nothing of it stays for the history, nor is
    // written into it later.
    if (folder) {
        pendingFiles_.drop(*folder);
    }
    if (folder && pathExists(*folder)) {
        deleteFile(*folder);
    }
    prepareForNewRecording();
    updateState(RecordingState::ready);
    capture_ = Capture::idle;
    scheduleModelUnloadTimer();
}

std::vector<float> WhisperState::applyVoiceActivityDetection(const std::vector<float>& samples) {
    std::shared_ptr<Parladiarize> detector;
    {
        std::lock_guard lock(mutex_);
        detector = parlaDiarize_;
    }
    if (!detector) {
        Logging::debug({"Parladiarize not initialized, skipping VAD"});
        return samples;
    }
    std::lock_guard lock(speechDetectionMutex_);
    const auto timestamps = detector->speechTimestamps(samples);
    return detector->extractSpeech(samples, timestamps);
}

bool WhisperState::isLongRecording() {
    const std::optional<std::int64_t> startedAt = activeRecordingStartedAt();
    if (!startedAt || now() - *startedAt <= cancelConfirmationThresholdMs) {
        return false;
    }
    return callOnMainThread(this, [this] { return currentState_ == RecordingState::recording; })
        .value_or(false);
}

void WhisperState::transcribeFile(const QString& path) {
    // Reading the file resets the recorder, which would throw away a recording being made.
    if (capture_.load() != Capture::idle) {
        logError(QStringLiteral("A recording is in progress; the file is not transcribed: ") + path);
        showErrorAlert(QStringLiteral("Could not transcribe file"),
                       QStringLiteral("Stop the recording in progress first, then try again."));
        return;
    }
    prepareForNewRecording();
    updateState(RecordingState::processing);
    // Read and converted on this task, so that the window stays responsive however long the file.
    auto samples = recorder_.processAudioFile(path);
    if (!samples) {
        showErrorAlert(QStringLiteral("Could not transcribe file"),
                       refusedAudioFileText(path, samples.error()));
        updateState(RecordingState::ready);
        scheduleModelUnloadTimer();
        return;
    }
    transcribe(std::move(samples).value(), true);
    returnFreeMemoryToTheSystem();
}
