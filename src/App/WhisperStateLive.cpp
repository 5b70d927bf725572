// Live text while recording: the cloud streams, the CoreML-style stream transcribers and the
// local loop over the recorder's energy chunks, and their ends at stop and cancel.

#include "App/SegmentsText.h"
#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Core/AppEvents.h"
#include "Core/MainThreadCall.h"
#include "Core/SettingsManager.h"
#include "Core/TimeUtilities.h"
#include "Foundation/Logging.h"
#include "Models/IntelligenceProvider.h"
#include "Models/Model.h"
#include "Modes/ModeManager.h"
#include "Speech/WebSocketManager.h"

#include <QThread>
#include <algorithm>

namespace {

constexpr int liveLoopIntervalMs = 1000;
// A live line with at least this many characters makes the local loop ask the recorder for a
// forced commit.
constexpr qsizetype forcedCommitCharacters = 189;
constexpr std::int64_t streamUpdateThrottleMs = 100;
// How long a stop waits for the speech service's last results after the end of the stream.
constexpr std::chrono::milliseconds streamFinishTimeout{3000};

} // namespace

void WhisperState::setWebSocketClientFactory(WebSocketClientFactory factory) {
    // The first manager gets a copy and the second takes the original; moving it in the first call
    // would leave the second manager without a factory.
    webSocketManager_->setClientFactory(factory);
    systemWebSocketManager_->setClientFactory(std::move(factory));
}

void WhisperState::setStreamTranscriberFactory(AxStreamTranscriberFactory factory) {
    // Guarded because startStreamTranscribers() reads the factory under the same mutex on a task's
    // thread. A new factory takes effect at the next start.
    std::lock_guard lock(mutex_);
    streamTranscriberFactory_ = std::move(factory);
}

// A live path remembers the generation it started with, and endLivePath() raises the counter. A
// path started with 4 is stale once the counter reads 5, even if the same recording still runs.
// Stale paths see false here and stop by themselves.
bool WhisperState::isLiveCurrent(std::uint64_t generation) const {
    return !shuttingDown_ && liveGeneration_.load() == generation && capture_.load() == Capture::recording;
}

// The start has already queued the state `recording`.
void WhisperState::runLivePath(std::uint64_t generation) {
    const Mode mode = modeManager_.activeMode();
    QStringList keywords;
    // The names on the screen leave the computer only when the mode asks for that context.
    if (mode.contextFromActiveApplication) {
        QFuture<QStringList> names = windowNames_.names();
        names.waitForFinished();
        if (names.isValid() && names.resultCount() > 0) {
            keywords = names.result();
        }
    }
    // The names from the screen come first and the user's vocabulary is added in every case.
    keywords += settingsManager_.activeSettings().vocabulary;
    // Waiting for the names can take a while, and the recording may have ended or changed its mode
    // meanwhile; nothing should be opened for it then.
    if (!isLiveCurrent(generation)) {
        return;
    }

    const std::optional<Model> voice = modeManager_.activeVoiceModel();
    // The provider is tested before the engine. Anything that is neither this provider's nor an ax
    // model, a missing voice model included, gets the local loop.
    if (voice && voice->format.isSameProvider(IntelligenceProvider::deepgram())) {
        connectCloudStreaming(keywords);
    } else if (voice && voice->engine == EngineType::ax) {
        startStreamTranscribers();
    } else {
        runLocalRealtimeLoop();
    }
}

void WhisperState::switchLiveToActiveMode() {
    if (capture_.load() != Capture::recording) {
        return;
    }
    // The live path of the old mode ends first, so that its results never mix with the new ones.
    endLivePath();
    // From here on the live results lack the part before the switch. recognize() reads this flag
    // and takes the whole recording instead of the streamed text.
    liveRestarted_ = true;
    stopStreamTranscribers();
    closeWebSocketSessions();
    setLiveTextStopReason(QString());
    // The recorder's callbacks are removed and the old live text is cleared in one call on the
    // main thread, so no further buffer goes to the closed sessions and nothing of the old mode
    // stays on display.
    callOnMainThread(this, [this] {
        recorder_.setMicrophoneBufferCallback({});
        recorder_.setSystemBufferCallback({});
        setPreresult(QString(), {});
        setResultTextSegments({});
        resultText_.clear();
        Q_EMIT resultTextChanged(resultText_);
        setRealtimeText({});
    });
    // axStreamResult() and updateRealtimeText() read these lists, so segments of the old mode have
    // to go as well.
    setMicrophoneStreamSegments({}, {});
    setSystemStreamSegments({}, {});
    if (modeManager_.activeMode().realtimeOutput) {
        // Read after endLivePath() has raised the counter, so the new path carries the new number.
        // It runs as a task because it may wait for window names or loop until the recording ends.
        const std::uint64_t generation = liveGeneration_.load();
        startTask([this, generation] { runLivePath(generation); });
    }
}

// Cloud streams.

void WhisperState::connectCloudStreaming(const QStringList& keywords) {
    const std::uint64_t generation = liveGeneration_.load();
    std::function<Result<QString, QString>()> keyLookup;
    {
        std::lock_guard lock(mutex_);
        // Only the function is copied under the lock; the lookup itself may take time and runs
        // without mutex_.
        keyLookup = cloudClients_.speechServiceKey;
    }
    const auto key =
        keyLookup ? keyLookup() : Result<QString, QString>(fail(QStringLiteral("no key is available")));
    if (!key) {
        Logging::error({QStringLiteral("Could not connect websocket for deepgram ") + key.error()});
        // A path that has already ended must not mark its successor's stream as failed. For the
        // current one, streamFailed_ sends the recording to the pre-recorded request at the stop.
        if (isLiveCurrent(generation)) {
            streamFailed_ = true;
            closeWebSocketSessions();
            setLiveTextStopReason(QStringLiteral("the key of the speech service could not be read"));
        }
        return;
    }
    const Mode mode = modeManager_.activeMode();

    WebSocketManager* microphone = webSocketManager_.get();
    // Both handlers are in place before the session opens, so an early result or failure is not
    // missed.
    microphone->setUpdateHandler(
        [this](const QString& text, const std::vector<RecordingSegment>& segments, bool isFinal) {
            handleStreamResult(false, text, segments, isFinal);
        });
    microphone->setFailureHandler([this, generation](const QString& reason) {
        Logging::error(
            {QStringLiteral("The live transcription stopped; the recording will be sent whole: ") + reason});
        streamFailed_ = true;
        if (isLiveCurrent(generation)) {
            setLiveTextStopReason(reason);
        }
    });
    if (!openIfCurrent(generation, [&] {
            // The flag is cleared before the session opens; clearing it afterwards could wipe out
            // a failure the new session has just reported.
            streamFailed_ = false;
            microphone->openSession(key.value(), keywords, mode.language, false, 0, 1);
        })) {
        return;
    }
    // What was recorded before the session opened goes first, then every new buffer, in order.
    callOnMainThread(this, [this, microphone] {
        recorder_.forwardMicrophoneBuffers(
            [microphone](const std::vector<float>&, const PcmBufferPtr& buffer) {
                // The callback can come without a converted buffer; there is nothing to send then,
                // and the stream goes on with the next one.
                if (!buffer) {
                    Logging::debug({"Socket manager not available"});
                    return;
                }
                microphone->send(buffer);
            });
    });

    if (!mode.useSystemAudio) {
        return;
    }
    WebSocketManager* system = systemWebSocketManager_.get();
    system->setUpdateHandler([this](const QString& text, const std::vector<RecordingSegment>& segments,
                                    bool isFinal) { handleStreamResult(true, text, segments, isFinal); });
    // Trouble with the system audio is only logged. It leaves streamFailed_ alone, so the
    // microphone's stream still counts as the result.
    system->setFailureHandler([](const QString& reason) {
        Logging::error({QStringLiteral("The live transcription of the system audio stopped: ") + reason});
    });
    if (!openIfCurrent(generation,
                       [&] { system->openSession(key.value(), keywords, mode.language, true, 1); })) {
        return;
    }
    callOnMainThread(this, [this, system] {
        recorder_.setSystemBufferCallback([system](const std::vector<float>&, const PcmBufferPtr& buffer) {
            if (!buffer) {
                Logging::debug({"Socket manager not available"});
                return;
            }
            system->send(buffer);
        });
    });
}

// What the live path opens (sessions, stream transcribers) is opened only while its recording's
// live path is current, under the same lock as the end of the live path (stop, cancel, a mode
// change): so every session is either never opened or ended by whoever ends the live path.
bool WhisperState::openIfCurrent(std::uint64_t generation, const std::function<void()>& open) {
    // open() runs with liveMutex_ held: it should be brief and must not call endLivePath(), which
    // takes the same mutex. startStreamTranscribers() takes mutex_ inside it, so liveMutex_ must
    // not be requested while mutex_ is held.
    std::lock_guard lock(liveMutex_);
    if (!isLiveCurrent(generation)) {
        return false;
    }
    open();
    return true;
}

void WhisperState::setLiveTextStopReason(const QString& reason) {
    MainQueue::async(this, [this, reason] {
        // The comparison happens on the main thread, where the member is also written, so an
        // unchanged reason emits no signal. An empty reason means that the live text is running
        // again.
        if (reason != liveTextStopReason_) {
            liveTextStopReason_ = reason;
            Q_EMIT liveTextStopReasonChanged(reason);
        }
    });
}

void WhisperState::endLivePath() {
    // The lock makes this wait for an opening in progress. Once it returns, whatever was opened is
    // there for the caller to close, and nothing more is opened for the old generation.
    std::lock_guard lock(liveMutex_);
    ++liveGeneration_;
}

// Main thread: the sessions deliver their results there.
void WhisperState::handleStreamResult(bool system, const QString& text,
                                      const std::vector<RecordingSegment>& segments, bool isFinal) {
    // Interim results replace one another and are shown for the microphone only; those of the
    // system audio are dropped until they are final.
    if (!isFinal) {
        if (!system) {
            setPreresult(text, segments);
        }
        return;
    }
    // The final words take the place of the interim ones, which would otherwise appear twice. A
    // final system result leaves the microphone's interim words standing.
    if (!system) {
        setPreresult(QString(), {});
    }
    resultTextSegments_.insert(resultTextSegments_.end(), segments.begin(), segments.end());
    Q_EMIT resultTextSegmentsChanged();
    // The text is formatted anew from all confirmed segments rather than extended by `text`, since
    // the layout depends on whether the mode separates speakers.
    resultText_ = formatSegmentsText();
    Q_EMIT resultTextChanged(resultText_);
}

QString WhisperState::streamedText() const {
    // A space is added only between two non-empty parts: "Hello" and "world" give "Hello world",
    // while "Hello " with a trailing space is left as it is.
    if (preresultText_.isEmpty() || resultText_.isEmpty() || resultText_.endsWith(u' ')) {
        return resultText_ + preresultText_;
    }
    // The interim words follow the confirmed ones as words, not glued to the last of them.
    return resultText_ + u' ' + preresultText_;
}

QString WhisperState::formatSegmentsText() const {
    return ::formatSegmentsText(resultTextSegments_, modeManager_.activeMode().diarize);
}

void WhisperState::closeWebSocketSessions() {
    webSocketManager_->closeSession();
    systemWebSocketManager_->closeSession();
}

void WhisperState::finishWebSocketSessions() {
    // The sessions finish one after the other, so a stop can wait for up to two timeouts, 6 s in
    // all. Only the microphone's outcome decides whether the streamed text is used.
    const bool microphoneFinished = webSocketManager_->finishSession(streamFinishTimeout);
    (void)systemWebSocketManager_->finishSession(streamFinishTimeout);
    if (!microphoneFinished) {
        // Whatever the stream did not deliver is in the recording, which then goes out whole.
        streamFailed_ = true;
    }
}

// CoreML-style stream transcribers.

void WhisperState::startStreamTranscribers() {
    const std::uint64_t generation = liveGeneration_.load();
    std::shared_ptr<AxEngine> engine;
    AxStreamTranscriberFactory factory;
    {
        std::lock_guard lock(mutex_);
        engine = coreMLEngine_;
        factory = streamTranscriberFactory_;
        // Reset so that the throttle of an earlier run cannot swallow the first update of this
        // one.
        lastStreamUpdateAt_ = 0;
    }
    if (!engine) {
        return;
    }
    if (!factory) {
        Logging::error({"No stream transcriber is available; the recording shows no live text"});
        return;
    }
    AxDecodingOptions options;
    options.language = modeManager_.activeMode().language;
    const AxStreamTranscriberSettings settings;
    auto microphone = factory(engine, StreamType::microphone, options, settings,
                              [this](const AxStreamTranscriberState&, const AxStreamTranscriberState& state) {
                                  handleStreamTranscriberUpdate(false, state);
                              });
    auto system = factory(engine, StreamType::system, options, settings,
                          [this](const AxStreamTranscriberState&, const AxStreamTranscriberState& state) {
                              handleStreamTranscriberUpdate(true, state);
                          });
    (void)openIfCurrent(generation, [&] {
        {
            // The transcribers were created outside the locks and are stored only if the path is
            // still current. Storing comes before starting, so that stopStreamTranscribers() can
            // find whatever runs.
            std::lock_guard lock(mutex_);
            microphoneTranscriber_ = microphone;
            systemTranscriber_ = system;
        }
        for (const auto& transcriber : {microphone, system}) {
            if (transcriber) {
                // The task holds its own shared pointer, which keeps the transcriber alive after
                // the member has been emptied. A factory may return none for a source, which is
                // then left out.
                startTask([transcriber] { (void)transcriber->startStreamTranscription(); });
            }
        }
    });
}

// Any transcriber's thread. One update per 100 ms across both streams is taken.
void WhisperState::handleStreamTranscriberUpdate(bool system, const AxStreamTranscriberState& state) {
    {
        // Both streams share one time stamp. With updates at 1000, 1060 and 1100 ms the second is
        // dropped and the third taken, whichever stream they come from. A dropped update is not
        // kept for later.
        std::lock_guard lock(mutex_);
        const std::int64_t time = now();
        if (time - lastStreamUpdateAt_ < streamUpdateThrottleMs) {
            return;
        }
        lastStreamUpdateAt_ = time;
    }
    if (system) {
        setSystemStreamSegments(state.confirmedSegments, state.unconfirmedSegments);
        return;
    }
    setMicrophoneStreamSegments(state.confirmedSegments, state.unconfirmedSegments);
    // The microphone's updates refresh the shown text; system segments stored before that join in,
    // since updateRealtimeText() reads both lists.
    updateRealtimeText();
}

void WhisperState::updateRealtimeText() {
    MainQueue::async(this, [this] {
        std::vector<AxTranscriptionSegment> confirmed;
        {
            std::lock_guard lock(mutex_);
            confirmed = microphoneConfirmedSegments_;
            confirmed.insert(confirmed.end(), systemConfirmedSegments_.begin(),
                             systemConfirmedSegments_.end());
        }
        // Microphone and system segments are interleaved by their start: 0 and 4 s with 2 s give
        // 0, 2, 4. The sort is stable, so the microphone comes first when two start together.
        std::stable_sort(confirmed.begin(), confirmed.end(),
                         [](const AxTranscriptionSegment& a, const AxTranscriptionSegment& b) {
                             return a.start < b.start;
                         });
        QStringList lines;
        for (const AxTranscriptionSegment& segment : confirmed) {
            lines << cleanUpText(segment.text);
        }
        // Compared before setRealtimeText() replaces the old lines. The event tells of added lines
        // only, not of a changed text within the same number of lines.
        const bool grew = realtimeText_.size() < lines.size();
        setRealtimeText(lines);
        if (grew) {
            postNotification(AppEvent::realtimeTextUpdate);
        }
    });
}

void WhisperState::stopStreamTranscribers() {
    std::shared_ptr<AxStreamTranscriber> microphone;
    std::shared_ptr<AxStreamTranscriber> system;
    {
        std::lock_guard lock(mutex_);
        // Emptying the members under the lock makes a second stop find nothing. The stop itself
        // runs without mutex_, because the transcribers' updates take that mutex and a stop
        // waiting for one of them would hang.
        microphone = std::exchange(microphoneTranscriber_, nullptr);
        system = std::exchange(systemTranscriber_, nullptr);
    }
    if (microphone) {
        microphone->stopStreamTranscription();
    }
    if (system) {
        system->stopStreamTranscription();
    }
}

// The local loop.

bool WhisperState::isRecordingNow(std::uint64_t generation) {
    // The cheap check comes first and spares a stale loop the trip to the main thread, where
    // currentState_ has to be read. If that call cannot be made, the answer is no and the loop
    // ends.
    if (!isLiveCurrent(generation)) {
        return false;
    }
    return callOnMainThread(this, [this] { return currentState_ == RecordingState::recording; })
        .value_or(false);
}

// Without the state event: the live loop only makes sure the state shows recording, and never
// after the recording was stopped or cancelled.
void WhisperState::setRecordingDirectly() {
    callOnMainThread(this, [this] {
        if (capture_.load() == Capture::recording && currentState_ != RecordingState::recording) {
            currentState_ = RecordingState::recording;
            Q_EMIT currentStateChanged(currentState_);
        }
    });
}

void WhisperState::runLocalRealtimeLoop() {
    const std::uint64_t generation = liveGeneration_.load();
    setRecordingDirectly();
    // The energy steps delimit the runs of speech; they run with every local live recording.
    startTask([this, generation] {
        setRecordingDirectly();
        while (isRecordingNow(generation)) {
            // The promise is shared because the recorder may answer after the wait below has given
            // up; a promise on this stack would be gone by then.
            auto stepped = std::make_shared<std::promise<void>>();
            std::future<void> done = stepped->get_future();
            const bool asked = callOnMainThread(this, [this, stepped] {
                                   recorder_.updateEnergyChunks([stepped] { stepped->set_value(); });
                               }).has_value();
            // There is no sleep in this loop, since the recorder's answer sets its pace. If the
            // call cannot be made or no answer comes within 2 s, the stepping ends for this
            // recording.
            if (!asked || done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
                break;
            }
        }
    });

    while (isRecordingNow(generation)) {
        QThread::msleep(liveLoopIntervalMs);
        // The recording may have stopped during the sleep, and its remaining chunks must not be
        // committed by the live loop then.
        if (!isRecordingNow(generation)) {
            break;
        }
        // A last line of 200 characters asks for a forced commit. The commit adds a fresh empty
        // line below, so the length starts again from 0 and the next round does not force another.
        const bool forceCommit =
            callOnMainThread(this, [this] {
                return !realtimeText_.isEmpty() && realtimeText_.last().size() >= forcedCommitCharacters;
            }).value_or(false);
        // The recorder hands out the runs on the main thread; they are transcribed here, in order.
        struct Run {
            // The samples are copied, because they are used on this thread after the recorder's
            // callback has returned.
            std::vector<float> samples;
            EnergyChunkRunType type;
            Recorder::Acknowledge acknowledge;
        };
        const std::vector<Run> runs =
            callOnMainThread(this, [this, forceCommit] {
                std::vector<Run> collected;
                // `collected` is a local captured by reference, so the recorder has to call the
                // handler before commitEnergyChunks() returns.
                recorder_.commitEnergyChunks(
                    forceCommit, [&collected](const std::vector<float>& samples, EnergyChunkRunType run,
                                              const Recorder::Acknowledge& acknowledge) {
                        collected.push_back({samples, run, acknowledge});
                    });
                return collected;
            }).value_or(std::vector<Run>{});
        for (const Run& run : runs) {
            const Transcript transcript = transcribeWithLogging(run.samples, std::nullopt, {});
            // Acknowledged after the transcription but before the check for empty text, so that a
            // committed run without words is acknowledged too. Runs that are not commits are never
            // acknowledged.
            if (run.type == EnergyChunkRunType::commit && run.acknowledge) {
                callOnMainThread(this, [&run] { run.acknowledge(); });
            }
            if (transcript.text.isEmpty()) {
                continue;
            }
            callOnMainThread(this, [this, &run, &transcript] {
                // The last line is the open one, and each run replaces it: "Hello" becomes "Hello
                // there". A commit then adds an empty line, giving "Hello there" and "", and the
                // next run fills that one without touching the committed text.
                QStringList lines = realtimeText_;
                if (lines.isEmpty()) {
                    lines << transcript.text;
                } else {
                    lines.last() = transcript.text;
                }
                if (run.type == EnergyChunkRunType::commit) {
                    lines << QString();
                }
                setRealtimeText(lines);
                postNotification(AppEvent::realtimeTextUpdate);
            });
        }
    }
}
