#pragma once

// The one object that holds and drives the dictation in progress: the state machine, loading
// and idle unloading of the speech model, recording start, stop and cancel, the choice of the
// recognition path, the result files of each recording and the hand-over to the completion
// callback. It works without any window; the recording window and the status item only watch it.
//
// Threads. The published properties (state, texts, segments, shown progress) change on the main
// thread only: updateState and setResultText queue their change there and return at once. The
// operations that wait (loadModel, startRecording, cancelRecording, transcribeFile, transcribe,
// buildTranscriptionPrompt, the engine calls) block the calling thread and must be called from
// a background task, except startRecording and cancelRecording, which may also run on the main
// thread. They reach the recorder, which is main-thread state, through queued calls.
// stopRecording returns at once and runs the stop pipeline on the object's own task pool. The
// plain fields shared with those tasks are guarded by one lock.
//
// One recording at a time: a start while a recording is starting or running is ignored (so a
// double press cannot start two recordings), and so is a second stop of the same recording.
//
// Failures in the pipeline are logged and absorbed; the recording's audio is written in every
// case, and every path ends with the result files and the completion callback, or back in
// `ready`.
//
// Files on a disk that fails (WhisperStateDisk.cpp). meta.json is written when a recording starts
// (state "recording"), so a recording cut off by a kill is found by the history; at start-up such
// a folder is completed from its output.wav by the history. A write of the recording's files that
// fails (a full disk) is told at once, in an alert and as `diskProblem` for the recording window;
// what could not be written stays in memory (the recording goes on) and is written again every
// few seconds until the disk has room. A quit writes once more and logs what could not be saved.
//
// The operations are defined by job: WhisperState.cpp (construction, state, texts, progress),
// WhisperStateModel.cpp (model loading and unloading), WhisperStateRecording.cpp (start, stop,
// cancel, file transcription), WhisperStateDispatch.cpp (the recognition paths) and
// WhisperStateFinish.cpp (result files and metadata).

#include "App/RecordingState.h"
#include "Audio/EnergyChunk.h"
#include "Audio/RecorderError.h"
#include "Context/WindowNamesCapture.h"
#include "Core/PendingFileWrites.h"
#include "Core/TimeDelay.h"
#include "Foundation/Result.h"
#include "History/RecordingMetadata.h"
#include "Platform/UserDefaults.h"
#include "Platform/WebSocketClient.h"
#include "Speech/AxEngine.h"
#include "Speech/AxStreamTranscriber.h"
#include "Speech/CloudSpeechClients.h"
#include "Speech/RecordingSegment.h"
#include "Speech/TranscriptAssembly.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AxManager;
class ModeManager;
class ModelManager;
class Observation;
class Parladiarize;
class Recorder;
class SettingsManager;
class TextDelivery;
class WebSocketManager;
class WhisperContext;
struct Mode;
struct Model;

namespace WhisperStateSettings {
inline const DefaultsKey<bool> enableTurboProcessing{"enableTurboProcessing", false};
// Seconds the speech model stays loaded after its last use.
inline const DefaultsKey<double> voiceModelActiveDelay{"voiceModelActiveDelay",
                                                       TimeDelay::defaultVoiceModelActiveDelay()};
} // namespace WhisperStateSettings

enum class WhisperStateError { couldNotLocateModel, couldNotLoadModel };

// Whether the recording's output.wav was written in full, or why not (the recorder's writer).
using AudioWrite = std::shared_future<Result<void, QString>>;

// The voice models of the streaming speech service; each has a pre-recorded form named by the
// rest of its id.
inline const QString streamingServiceModelPrefix = QStringLiteral("pv-deepgram-");

class WhisperState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;

    // Managers are not owned and outlive the object. Ends by queueing the state `ready`.
    WhisperState(std::function<void()> onComplete, Recorder& recorder, ModeManager& modeManager,
                 ModelManager& modelManager, SettingsManager& settingsManager, AxManager& axManager,
                 QObject* parent = nullptr);
    // Waits for the running pipeline tasks (serving the main queue meanwhile).
    ~WhisperState() override;

    WhisperState(const WhisperState&) = delete;
    WhisperState& operator=(const WhisperState&) = delete;

    // Wiring, before the first dictation.
    void setTextDelivery(TextDelivery* delivery);
    void setCloudSpeechClients(CloudSpeechClients clients);
    void setAxEngineFactory(AxEngineFactory factory);
    // The client of the streaming sessions (none: the cloud live path logs and shows no text).
    void setWebSocketClientFactory(WebSocketClientFactory factory);
    // The stream transcribers of the CoreML-style engine (none: that live path shows no text).
    void setStreamTranscriberFactory(AxStreamTranscriberFactory factory);
    // The millisecond clock (currentTimeMillis unless a test sets another).
    void setClock(Clock clock);

    // Published state, read on the main thread.
    RecordingState currentState() const { return currentState_; }
    const QString& resultText() const { return resultText_; }
    const QString& preresultText() const { return preresultText_; }
    const std::vector<RecordingSegment>& resultTextSegments() const { return resultTextSegments_; }
    const std::vector<RecordingSegment>& preresultTextSegments() const { return preresultTextSegments_; }
    const QStringList& realtimeText() const { return realtimeText_; }
    // Why the live text of the recording stopped (the stream closed or failed); empty while it
    // runs and when a new recording is prepared.
    const QString& liveTextStopReason() const { return liveTextStopReason_; }
    // Whether the last transcription failed and said why (its text is then empty); any thread.
    bool recognitionFailed() const { return recognitionFailed_.load(); }
    int activeTranscribeProgress() const { return activeTranscribeProgress_; }
    // Why something of the recordings is not on disk yet ("No space left on device"); empty while
    // everything is written.
    const QString& diskProblem() const { return diskProblem_; }
    int targetTranscribeProgress() const { return targetTranscribeProgress_.load(); }
    // Lays the recorder's energy steps over the level wave; off unless a developer turns it on.
    bool showDebugWave() const { return showDebugWave_; }
    void setShowDebugWave(bool shown);

    // Any thread; the change is queued to the main thread, in call order.
    void updateState(RecordingState state);
    void setResultText(const QString& text);

    // What the live paths collect while recording (main thread).
    void setPreresult(const QString& text, std::vector<RecordingSegment> segments);
    void setResultTextSegments(std::vector<RecordingSegment> segments);
    void setRealtimeText(QStringList lines);
    // Any thread; applied on the main thread.
    void setLiveTextStopReason(const QString& reason);
    // Any thread.
    void setMicrophoneStreamSegments(std::vector<AxTranscriptionSegment> confirmed,
                                     std::vector<AxTranscriptionSegment> unconfirmed);
    void setSystemStreamSegments(std::vector<AxTranscriptionSegment> confirmed,
                                 std::vector<AxTranscriptionSegment> unconfirmed);

    // Speech model.
    // The speech model a dictation in the active mode needs: the mode's, with the catalogue's
    // fallback for an unknown one; a retired model of the streaming speech service stays a
    // cloud model.
    Model voiceModelToLoad();
    bool isActiveModelLoaded();
    // Loads the active mode's speech model when it is not the loaded one; the state shows
    // `initializing` meanwhile and `ready` when the load fails. Loads run one at a time.
    Result<void, WhisperStateError> loadModel();
    // The same without touching the state, for a mode change while recording.
    Result<void, WhisperStateError> prepareActiveModel();
    void scheduleModelUnloadTimer();
    void unloadVoiceModel();
    std::optional<QString> loadedModel() const;
    bool hasWhisperContext() const;
    bool hasAxEngine() const;
    bool hasSpeechDetection() const;
    bool isUnloadScheduled() const; // main thread

    // Recording.
    void prepareForNewRecording();
    Result<void, RecorderError> startRecording();
    void stopRecording();
    std::vector<float> applyVoiceActivityDetection(const std::vector<float>& samples);
    // Stops the capture, throws the recording away (its folder too) and returns to `ready`.
    void cancelRecording();
    // For a quit that cannot wait for a transcription (a logout's SIGTERM, the menu's Quit): ends
    // a recording in progress, or the transcription of one, by writing all of its audio to
    // output.wav and its metadata as far as it is known (still "recording", so it is listed to be
    // processed again), and returns when they are on disk (or could not be written). A
    // transcription still running delivers nothing afterwards. What is kept in memory is written
    // once more; what still cannot be is logged. Main thread.
    void saveRecordingBeforeQuit();
    // Writes what is still kept in memory once more (see the class comment), as the retry timer
    // does; the paths that still could not be written. Any thread.
    QStringList retryUnsavedFiles();
    bool isLongRecording();
    // The active mode changed while recording: the capture goes on untouched, the old mode's live
    // text ends and the new mode's starts over the same recording, and the stop transcribes the
    // whole recording in the new mode (the live results no longer cover all of it).
    void switchLiveToActiveMode();
    // Live text while recording (WhisperStateLive.cpp). The live path runs on a background task
    // when the mode asks for realtime output; the ends are called at stop and cancel.
    void connectCloudStreaming(const QStringList& keywords);
    void startStreamTranscribers();
    void runLocalRealtimeLoop();
    void stopStreamTranscribers();
    // At a cancel: ends the sessions at once.
    void closeWebSocketSessions();
    // At a stop: ends the streams as the service expects and waits a short while for their last
    // results (off the main thread).
    void finishWebSocketSessions();
    QString formatSegmentsText() const; // main thread
    // The cloud stream's text so far: the confirmed text, then the interim text (main thread).
    QString streamedText() const;
    void updateRealtimeText();
    WebSocketManager& webSocketManager() { return *webSocketManager_; }
    WebSocketManager& systemWebSocketManager() { return *systemWebSocketManager_; }

    // Transcription.
    void transcribeFile(const QString& path);
    QStringList buildTranscriptionPrompt();
    // The names and user names of the front window, captured once per dictation: the live text's
    // keywords, the vocabulary hints and the language model's prompt share the capture. Any thread.
    WindowNamesCapture& windowNames() { return windowNames_; }
    void transcribe(std::vector<float> samples, bool fromFile);
    Transcript transcribeLocally(const std::vector<float>& samples, std::optional<qint64> speaker,
                                 const QStringList& vocabulary);
    Transcript transcribeWithLogging(const std::vector<float>& samples, const std::optional<QString>& prompt,
                                     const QStringList& vocabulary);

    // Finishing.
    void finishTranscription(const QString& text, std::int64_t processingStartedAt,
                             const QString& wavFilePath, const std::vector<RecordingSegment>& segments);
    QString cleanUpText(const QString& text);
    void deliverText(const QString& text);
    void updateMetadata(const std::optional<QString>& llmResult, const QString& prompt);
    void writeMetadataFile(DiskFlush flush = DiskFlush::beforeReturn);
    void writeResultFile(const QString& text, const QString& folder,
                         DiskFlush flush = DiskFlush::beforeReturn);

    std::optional<RecordingMetadata> activeRecordingMetadata() const;
    std::optional<QString> activeRecordingFolderURL() const;
    std::optional<std::int64_t> activeRecordingStartedAt() const;

Q_SIGNALS:
    void currentStateChanged(RecordingState state);
    void resultTextChanged(const QString& text);
    void preresultTextChanged(const QString& text);
    void resultTextSegmentsChanged();
    void preresultTextSegmentsChanged();
    void realtimeTextChanged(const QStringList& lines);
    void activeTranscribeProgressChanged(int progress);
    void diskProblemChanged(const QString& problem);
    void showDebugWaveChanged(bool shown);
    void liveTextStopReasonChanged(const QString& reason);

private:
    enum class Capture { idle, starting, recording, stopping };
    struct Recognition {
        Transcript transcript;
        std::vector<QString> rawSegmentTexts; // the engine's segment texts before clean-up
    };

    std::int64_t now() const;
    void handleProgress(const QVariant& object);
    void tickProgress(QTimer* timer);
    void resetForNewRecording();
    void runStopPipeline();
    // The recording's samples, the system audio mixed in when the mode records it (main thread).
    std::vector<float> recordedSamples();
    // The microphone went away while recording: tells the user and finishes with what was captured.
    void finishAfterLostMicrophone(bool soundServerGone, const QString& reason);
    void runLivePath(std::uint64_t generation);
    bool isLiveCurrent(std::uint64_t generation) const;
    bool openIfCurrent(std::uint64_t generation, const std::function<void()>& open);
    void endLivePath();
    bool isRecordingNow(std::uint64_t generation);
    void setRecordingDirectly();
    void handleStreamResult(bool system, const QString& text, const std::vector<RecordingSegment>& segments,
                            bool isFinal);
    void handleStreamTranscriberUpdate(bool system, const AxStreamTranscriberState& state);
    void startTask(std::function<void()> task);
    bool claimCapture(Capture from, Capture to);

    Result<void, WhisperStateError> loadActiveModel();
    Result<void, WhisperStateError> loadAxEngine(const Model& model);
    Result<void, WhisperStateError> loadWhisperContext(const Model& model);
    void prepareSpeechDetection();

    Transcript recognize(const std::vector<float>& samples, bool fromFile, const QStringList& hints);
    // The recording as a recognizer gets it: trimmed to its speech with turbo processing on.
    std::vector<float> samplesToRecognize(const std::vector<float>& samples);
    Transcript streamedCloudResult();
    Transcript cloudTranscriptionFailed(const QString& why);
    Transcript prerecordedCloudResult(const std::vector<float>& working, const Mode& mode,
                                      const QStringList& hints);
    Transcript uploadResult(const std::vector<float>& working, const Mode& mode, const Model& voice,
                            const QStringList& hints);
    Transcript axStreamResult(const Mode& mode, const QStringList& hints);
    Transcript whisperResult(const std::vector<float>& working, const QStringList& hints);
    Transcript rawTranscribeWithLogging(const std::vector<float>& samples,
                                        const std::optional<QString>& prompt, const QStringList& vocabulary);
    Recognition recognizeLocally(const std::vector<float>& samples, std::optional<qint64> speaker);
    RecordingSegment convertStreamSegment(const AxTranscriptionSegment& segment,
                                          std::optional<qint64> speaker);

    // `recordedMs` is the recording's length when output.wav may not hold all of it.
    void finish(const QString& text, std::int64_t processingStartedAt, const QString& wavFilePath,
                const std::vector<RecordingSegment>& segments, AudioWrite wavWritten,
                std::optional<std::int64_t> recordedMs);
    void writeStartMetadata();
    // meta.json of a recording cut off before its transcription was written, with its length.
    void saveKnownMetadata();
    // Writes a file of the recording; one that fails is kept for the retries and told.
    Result<void, QString> writeRecordingFile(const QString& path, const QByteArray& bytes,
                                             DiskFlush flush = DiskFlush::beforeReturn);
    // Flushes the files written with DiskFlush::byCaller; one that fails is kept and told.
    void flushRecordingFiles();
    void tellUnwritten(const QString& path, const QString& reason);
    // Main thread: the audio writer reports a change, or something could not be written (its path
    // and why; none after a retry). Tells the user when writing starts to fail, and retries until
    // everything is written.
    void audioWriteProblemChanged(const QString& error);
    void updateDiskProblem(const QString& path, const QString& reason);
    void startRetry();
    RecordingMetadata buildMetadata(const Mode& mode, const QString& rawText, const QString& cleaned,
                                    std::int64_t processingTime, std::int64_t duration,
                                    const std::vector<RecordingSegment>& segments);

    std::function<void()> onComplete_;
    Recorder& recorder_;
    ModeManager& modeManager_;
    ModelManager& modelManager_;
    SettingsManager& settingsManager_;
    WindowNamesCapture windowNames_;
    TextDelivery* textDelivery_ = nullptr;
    Clock clock_;

    // Main thread.
    RecordingState currentState_ = RecordingState::initializing;
    QString preresultText_;
    QString resultText_;
    std::vector<RecordingSegment> resultTextSegments_;
    std::vector<RecordingSegment> preresultTextSegments_;
    QStringList realtimeText_;
    QString liveTextStopReason_;
    int activeTranscribeProgress_ = 0;
    bool showDebugWave_ = false;
    QPointer<QTimer> transcribeProgressTimer_;
    QTimer voiceModelUnloadTimer_;
    QString diskProblem_;
    QString audioWriteProblem_;
    QTimer diskRetryTimer_;

    std::atomic<int> targetTranscribeProgress_ = 0;
    std::atomic<Capture> capture_ = Capture::idle;
    // Bumped whenever the live path of the recording ends (stop, cancel, a mode change); a live
    // task of an older generation stops and undoes what it started.
    std::atomic<std::uint64_t> liveGeneration_ = 0;
    std::mutex liveMutex_;
    // Set when the mode changed during the recording: the streamed results cover only part of it.
    std::atomic<bool> liveRestarted_ = false;
    std::mutex modelLoadMutex_;

    // Guarded by mutex_: written by the background tasks.
    mutable std::mutex mutex_;
    std::mutex speechDetectionMutex_; // the detector runs one call at a time
    std::vector<AxTranscriptionSegment> microphoneConfirmedSegments_;
    std::vector<AxTranscriptionSegment> systemConfirmedSegments_;
    std::vector<AxTranscriptionSegment> microphoneUnconfirmedSegments_;
    std::vector<AxTranscriptionSegment> systemUnconfirmedSegments_;
    std::shared_ptr<Parladiarize> parlaDiarize_;
    std::shared_ptr<WhisperContext> whisperContext_;
    std::shared_ptr<AxEngine> coreMLEngine_;
    // Counts the engines loaded, so that an unload finishing late leaves a newer load's engine alone.
    std::uint64_t axEngineLoads_ = 0;
    std::optional<RecordingMetadata> activeRecordingMetadata_;
    std::optional<QString> activeRecordingFolderURL_;
    std::optional<std::int64_t> activeRecordingStartedAt_;
    // The stop pipeline's write of output.wav, which a quit waits for.
    AudioWrite pipelineAudio_;
    std::optional<QString> loadedModel_;
    CloudSpeechClients cloudClients_;
    AxEngineFactory axEngineFactory_;
    AxStreamTranscriberFactory streamTranscriberFactory_;
    std::shared_ptr<AxStreamTranscriber> microphoneTranscriber_;
    std::shared_ptr<AxStreamTranscriber> systemTranscriber_;
    std::int64_t lastStreamUpdateAt_ = 0;
    std::mutex localTranscriptionMutex_; // one whisper.cpp transcription and its read at a time

    // Created by the constructor; each guards itself.
    std::unique_ptr<WebSocketManager> webSocketManager_;
    std::unique_ptr<WebSocketManager> systemWebSocketManager_;
    // Set when the live stream of the microphone failed; the recording is then sent whole.
    std::atomic<bool> streamFailed_ = false;
    std::atomic<bool> recognitionFailed_ = false;
    std::atomic<bool> shuttingDown_ = false;
    std::atomic<bool> retrying_ = false;
    PendingFileWrites pendingFiles_;

    std::unique_ptr<Observation> progressObservation_;
    // Declared last: destroyed first, after the destructor has waited for its tasks.
    QThreadPool tasks_;
};
