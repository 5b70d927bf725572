/*
 * Builds and tears down the dictation object and publishes its state, texts, segments and
 * progress. State and result text may be set from any thread: the change is queued to the main
 * thread, which stores it and then signals. The other published setters store and signal directly,
 * so they belong on the main thread, while values shared with background tasks are copied in and
 * out under one lock. Progress events set a target, and a timer walks the shown number up to it.
 * The wiring setters have to run before the first dictation.
 */
#include "App/WhisperState.h"

#include "App/TextDelivery.h"
#include "Audio/Recorder.h"
#include "Core/AppEvents.h"
#include "Core/SettingsManager.h"
#include "Core/TextCleanup.h"
#include "Core/TimeUtilities.h"
#include "Foundation/Logging.h"
#include "Modes/ModeManager.h"
#include "Platform/MainQueue.h"
#include "Speech/WebSocketManager.h"
#include "Speech/WhisperContext.h"
#include "Speech/vad/Parladiarize.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

constexpr int progressTickMs = 100;

// The event's object as an integer percentage, when it is one.
std::optional<qint64> integerObject(const QVariant& object) {
    // Only real integer types count. A double, a bool or a numeric string gives none, which
    // handleProgress turns into a target of 0.
    switch (object.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return object.toLongLong();
    default:
        return std::nullopt;
    }
}

} // namespace

WhisperState::WhisperState(std::function<void()> onComplete, Recorder& recorder, ModeManager& modeManager,
                           ModelManager& modelManager, SettingsManager& settingsManager, AxManager& axManager,
                           QObject* parent)
    : QObject(parent), onComplete_(std::move(onComplete)), recorder_(recorder), modeManager_(modeManager),
      modelManager_(modelManager), settingsManager_(settingsManager), windowNames_(axManager),
      webSocketManager_(std::make_unique<WebSocketManager>()),
      systemWebSocketManager_(std::make_unique<WebSocketManager>()) {
    voiceModelUnloadTimer_.setSingleShot(true);
    connect(&voiceModelUnloadTimer_, &QTimer::timeout, this, &WhisperState::unloadVoiceModel);
    connect(&recorder_, &Recorder::microphoneCaptureEnded, this, &WhisperState::finishAfterLostMicrophone);
    connect(&recorder_, &Recorder::audioWriteProblemChanged, this, &WhisperState::audioWriteProblemChanged);
    connect(&diskRetryTimer_, &QTimer::timeout, this, [this] {
        // The exchange lets one retry run at a time: a tick that comes while a retry is still
        // writing finds the flag set and does nothing. The writing goes to the task pool so that a
        // slow disk doesn't hold up the main thread.
        if (!retrying_.exchange(true)) {
            startTask([this] {
                (void)retryUnsavedFiles();
                retrying_ = false;
            });
        }
    });
    // Only queued here, so currentState() still says `initializing` until the main queue runs.
    updateState(RecordingState::ready);
    progressObservation_ = std::make_unique<Observation>(
        observeNotificationScoped(AppEvent::activeTranscribeProgressUpdate,
                                  [this](const QVariant& object) { handleProgress(object); }));
}

WhisperState::~WhisperState() {
    shuttingDown_ = true; // ends the live loops
    progressObservation_.reset();
    // The tasks may be waiting for work queued to the main thread; serve it until they end.
    if (MainQueue::isMainThread()) {
        // Waits in slices of 20 ms and handles events between them. One unbroken wait would
        // deadlock with a task that itself waits for a call queued to this thread.
        while (!tasks_.waitForDone(20)) {
            QCoreApplication::processEvents();
        }
    } else {
        // Off the main thread a plain wait is enough, since this wait doesn't block the main
        // thread's queue.
        tasks_.waitForDone();
    }
}

void WhisperState::setTextDelivery(TextDelivery* delivery) {
    textDelivery_ = delivery;
}

void WhisperState::setCloudSpeechClients(CloudSpeechClients clients) {
    std::lock_guard lock(mutex_);
    cloudClients_ = std::move(clients);
}

void WhisperState::setAxEngineFactory(AxEngineFactory factory) {
    std::lock_guard lock(mutex_);
    axEngineFactory_ = std::move(factory);
}

void WhisperState::setClock(Clock clock) {
    // Stored without the lock, and now() reads it without one too, so set it before any task runs.
    clock_ = std::move(clock);
}

std::int64_t WhisperState::now() const {
    return clock_ ? clock_() : currentTimeMillis();
}

void WhisperState::startTask(std::function<void()> task) {
    tasks_.start(std::move(task));
}

void WhisperState::updateState(RecordingState state) {
    MainQueue::async(this, [this, state] {
        // Stored before the signal and the notification, so a listener that reads currentState()
        // gets the new value.
        currentState_ = state;
        Q_EMIT currentStateChanged(state);
        postNotification(AppEvent::whisperStateChange);
    });
}

void WhisperState::setResultText(const QString& text) {
    MainQueue::async(this, [this, text] {
        resultText_ = text;
        Q_EMIT resultTextChanged(text);
    });
}

void WhisperState::setPreresult(const QString& text, std::vector<RecordingSegment> segments) {
    preresultText_ = text;
    preresultTextSegments_ = std::move(segments);
    // Both fields are in place before the first signal, so a listener to the text never sees it
    // beside the previous segments.
    Q_EMIT preresultTextChanged(preresultText_);
    Q_EMIT preresultTextSegmentsChanged();
}

void WhisperState::setResultTextSegments(std::vector<RecordingSegment> segments) {
    resultTextSegments_ = std::move(segments);
    Q_EMIT resultTextSegmentsChanged();
}

void WhisperState::setRealtimeText(QStringList lines) {
    realtimeText_ = std::move(lines);
    Q_EMIT realtimeTextChanged(realtimeText_);
}

void WhisperState::setShowDebugWave(bool shown) {
    if (shown != showDebugWave_) {
        showDebugWave_ = shown;
        Q_EMIT showDebugWaveChanged(shown);
    }
}

void WhisperState::setMicrophoneStreamSegments(std::vector<AxTranscriptionSegment> confirmed,
                                               std::vector<AxTranscriptionSegment> unconfirmed) {
    // Both lists change under one lock, so a reader holding it can't pair new confirmed segments
    // with old unconfirmed ones.
    std::lock_guard lock(mutex_);
    microphoneConfirmedSegments_ = std::move(confirmed);
    microphoneUnconfirmedSegments_ = std::move(unconfirmed);
}

void WhisperState::setSystemStreamSegments(std::vector<AxTranscriptionSegment> confirmed,
                                           std::vector<AxTranscriptionSegment> unconfirmed) {
    std::lock_guard lock(mutex_);
    systemConfirmedSegments_ = std::move(confirmed);
    systemUnconfirmedSegments_ = std::move(unconfirmed);
}

void WhisperState::handleProgress(const QVariant& object) {
    const std::optional<qint64> value = integerObject(object);
    // Capped while still 64 bits wide, so a huge value can't wrap in the cast to int: 250 becomes
    // 100. There is no lower bound; a negative target just ends the ticking at once.
    const int target = value ? int(std::min<qint64>(*value, 100)) : 0;
    targetTranscribeProgress_ = target;
    Logging::info({QStringLiteral("Progress value updated: ") +
                   (object.isValid() ? object.toString() : QStringLiteral("none"))});
    // The target is already stored when this is queued, so the first tick sees it. The timer is
    // created on the main thread because it needs that thread's event loop and a parent living
    // there.
    MainQueue::async(this, [this] {
        auto* timer = new QTimer(this);
        timer->setInterval(progressTickMs);
        connect(timer, &QTimer::timeout, this, [this, timer] { tickProgress(timer); });
        transcribeProgressTimer_ = timer;
        timer->start();
    });
}

// Moves the shown progress towards the target by 1 to 5 points; stops once it is there.
void WhisperState::tickProgress(QTimer* timer) {
    const int current = activeTranscribeProgress_;
    const int target = targetTranscribeProgress_;
    // A target at or below the shown value stops the timer, so the shown progress never moves
    // backwards here.
    if (current >= target) {
        timer->stop();
        // Deleted later because this runs inside the timer's own timeout signal.
        timer->deleteLater();
        return;
    }
    // A twentieth of the distance, so the movement slows near the target: from 0 to 100 the first
    // step is 5, at 40 it is 60 / 20 = 3, and at 90 the division gives 0, which the clamp raises
    // to 1. Without that minimum it would stall short of the target.
    const int step = std::clamp((target - current) / 20, 1, 5);
    activeTranscribeProgress_ = current + step;
    Q_EMIT activeTranscribeProgressChanged(activeTranscribeProgress_);
}

QString WhisperState::cleanUpText(const QString& text) {
    // The leading :: picks the free function; the member of the same name would hide it. Mode and
    // settings are read at each call, so a mode change applies to the next text.
    return ::cleanUpText(text, modeManager_.activeMode().literalPunctuation,
                         settingsManager_.activeSettings().replacements);
}

void WhisperState::deliverText(const QString& text) {
    if (textDelivery_ == nullptr) {
        Logging::error({"No text delivery is installed; the text stays unpasted"});
        return;
    }
    textDelivery_->deliverText(text);
}

std::optional<RecordingMetadata> WhisperState::activeRecordingMetadata() const {
    // Returns a copy made under the lock, which the caller can keep while tasks replace the
    // original.
    std::lock_guard lock(mutex_);
    return activeRecordingMetadata_;
}

std::optional<QString> WhisperState::activeRecordingFolderURL() const {
    std::lock_guard lock(mutex_);
    return activeRecordingFolderURL_;
}

std::optional<std::int64_t> WhisperState::activeRecordingStartedAt() const {
    std::lock_guard lock(mutex_);
    return activeRecordingStartedAt_;
}
