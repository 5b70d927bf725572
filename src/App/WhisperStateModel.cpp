// Loading the speech model of the active mode, with the speech-detection bridge, and unloading
// it after the idle delay.

#include "App/WhisperState.h"
#include "Core/AppFolders.h"
#include "Core/MainThreadCall.h"
#include "Foundation/ErrorReporting.h"
#include "Foundation/Logging.h"
#include "Models/Model.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Platform/FreeMemory.h"
#include "Speech/WhisperContext.h"
#include "Speech/ax/PVAudioProcessor.h"
#include "Speech/vad/Parladiarize.h"

namespace {

ParladiarizeConfig speechDetectionConfig(const QString& modelPath) {
    ParladiarizeConfig config;
    config.vadModelPath = modelPath;
    config.vadBatchSize = 16;
    config.vadThreshold = 0.36;
    config.vadMinSpeechDurationMs = 300;
    config.vadMinSilenceDurationMs = 600;
    // The durations are in milliseconds but the window is in samples: at 16,000 Hz, 512 samples
    // last 32 ms, so the 300 ms minimum of speech spans a little over nine windows.
    config.vadWindowSizeSamples = 512;
    config.vadSpeechPadMs = 200;
    config.sampleRate = 16000;
    return config;
}

AxEngineSettings axEngineSettings(const Model& model, Recorder& recorder) {
    AxEngineSettings settings;
    // remove() edits the string in place, hence the copy of the id; "ax-base" would become "base".
    settings.modelVariant = QString(model.id).remove(QStringLiteral("ax-"));
    settings.modelFolder = model.localURL();
    settings.downloadBase = applicationSupportFolderURL();
    settings.tokenizerFolder = settings.downloadBase;
    settings.audioProcessor = std::make_shared<PVAudioProcessor>(&recorder, StreamType::microphone);
    return settings;
}

// At least one digit after the point: 60 is "60.0".
QString decimalText(double value) {
    // The 'g' format drops trailing zeros, so 60.0 arrives here as "60" and 2.5 as "2.5".
    QString text = QString::number(value, 'g', 15);
    // Exponent forms such as "1e+20", and "nan" and "inf", are left as they are, since ".0" after
    // them would not read as a number.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

// The loaded check and the load itself both resolve the model here, so a retired id is recorded
// and compared under the same substitute id. With the raw id on one side, the model would never
// count as loaded.
Model WhisperState::voiceModelToLoad() {
    const QString id = modeManager_.activeMode().voiceModelID;
    if (id.startsWith(streamingServiceModelPrefix) && !modelManager_.getVoiceModel(id)) {
        // A retired model of the streaming speech service: still the cloud, nothing to load.
        return Model::pvDeepgramNova2();
    }
    return modeManager_.getVoiceModel();
}

bool WhisperState::isActiveModelLoaded() {
    // Resolved before the lock is taken, so that mutex_ covers only the comparison and not the
    // calls into the managers.
    const QString activeID = voiceModelToLoad().id;
    std::lock_guard lock(mutex_);
    return loadedModel_ && *loadedModel_ == activeID;
}

std::optional<QString> WhisperState::loadedModel() const {
    std::lock_guard lock(mutex_);
    return loadedModel_;
}

bool WhisperState::hasWhisperContext() const {
    std::lock_guard lock(mutex_);
    return whisperContext_ != nullptr;
}

bool WhisperState::hasAxEngine() const {
    std::lock_guard lock(mutex_);
    return coreMLEngine_ != nullptr;
}

bool WhisperState::hasSpeechDetection() const {
    std::lock_guard lock(mutex_);
    return parlaDiarize_ != nullptr;
}

bool WhisperState::isUnloadScheduled() const {
    return voiceModelUnloadTimer_.isActive();
}

// On success the state stays at initializing and the caller has to move it on; only a failure puts
// it back to ready. prepareActiveModel runs the same load without touching the state.
Result<void, WhisperStateError> WhisperState::loadModel() {
    updateState(RecordingState::initializing);
    auto loaded = loadActiveModel();
    if (!loaded) {
        updateState(RecordingState::ready);
    }
    return loaded;
}

Result<void, WhisperStateError> WhisperState::prepareActiveModel() {
    return loadActiveModel();
}

Result<void, WhisperStateError> WhisperState::loadActiveModel() {
    // One load at a time: a second caller finds the model the first one loaded.
    std::lock_guard loading(modelLoadMutex_);
    // A pending unload must not release the model this load is about to provide.
    callOnMainThread(this, [this] { voiceModelUnloadTimer_.stop(); });
    // Comes before the early return below, so that a detector can still be created when the voice
    // model is already loaded, for instance after turbo processing was switched on. Its failure
    // does not fail the load.
    prepareSpeechDetection();
    if (isActiveModelLoaded()) {
        return {};
    }
    const Model model = voiceModelToLoad();

    if (model.isCloud()) {
        // A cloud model needs no local context, so the old one is released. Recording the id is
        // what makes isActiveModelLoaded answer true from now on.
        std::lock_guard lock(mutex_);
        whisperContext_.reset();
        loadedModel_ = model.id;
        return {};
    }
    if (model.engine == EngineType::ax) {
        return loadAxEngine(model);
    }
    return loadWhisperContext(model);
}

// Creates the detector once and then keeps it. The check and the later assignment take mutex_
// separately, so this relies on the caller holding modelLoadMutex_ to keep two loads from both
// creating one. Without a detector, applyVoiceActivityDetection returns the samples untrimmed.
void WhisperState::prepareSpeechDetection() {
    if (!WhisperStateSettings::enableTurboProcessing.read() || hasSpeechDetection()) {
        return;
    }
    if (!modelManager_.isDownloaded(Model::vadV1())) {
        return;
    }
    auto detector = Parladiarize::create(speechDetectionConfig(Model::vadV1().localURL()));
    if (!detector) {
        Logging::error({"Could not initialize diarization module"});
        return;
    }
    std::lock_guard lock(mutex_);
    parlaDiarize_ = std::shared_ptr<Parladiarize>(std::move(detector).value());
}

Result<void, WhisperStateError> WhisperState::loadAxEngine(const Model& model) {
    AxEngineFactory factory;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called after it, so that building an engine does not hold up
        // the getters that need mutex_.
        factory = axEngineFactory_;
    }
    // Failures here all end in the same error code; the actual reason goes only to the log and the
    // error report.
    const auto failed = [this](const QString& why) -> Result<void, WhisperStateError> {
        Logging::error({QStringLiteral("CoreML engine failed to initialize: ") + why});
        reportError(CapturedError{QStringLiteral("AxEngine"), 0, why});
        return fail(WhisperStateError::couldNotLoadModel);
    };
    if (!factory) {
        return failed(QStringLiteral("no engine is available for model ") + model.id);
    }
    auto created = factory(axEngineSettings(model, recorder_));
    if (!created) {
        return failed(created.error());
    }
    const std::shared_ptr<AxEngine> engine = created.value();
    {
        std::lock_guard lock(mutex_);
        coreMLEngine_ = engine;
        // Counted under the same lock as the assignment, so that a pending unload task can tell
        // that the engine was replaced after it was scheduled.
        ++axEngineLoads_;
    }
    if (auto prewarmed = engine->prewarmModels(); !prewarmed) {
        return failed(prewarmed.error());
    }
    if (auto loaded = engine->loadModels(); !loaded) {
        return failed(loaded.error());
    }
    std::lock_guard lock(mutex_);
    // Set only after prewarming and loading have both succeeded; until then the engine is present
    // but its model does not count as loaded.
    loadedModel_ = model.id;
    return {};
}

Result<void, WhisperStateError> WhisperState::loadWhisperContext(const Model& model) {
    // The refresh marks what it finds through the main queue; a second turn there sees the marks.
    const bool downloaded =
        callOnMainThread(this, [this, &model] { return modelManager_.isModelDownloaded(model); })
            .value_or(false) ||
        callOnMainThread(this, [this, &model] { return modelManager_.isDownloaded(model); }).value_or(false);
    // A main-thread call that yields no value counts as "not downloaded", so the load ends here
    // instead of opening a file nobody confirmed.
    if (!downloaded) {
        return fail(WhisperStateError::couldNotLocateModel);
    }
    // Loaded without holding mutex_; context and id are then set together under it, so a failed
    // load leaves the previous pair untouched.
    auto context = WhisperContext::loadContext(model.localURL()).get();
    if (!context) {
        Logging::error({QStringLiteral("Failed to load model ") + model.id});
        reportError(CapturedError{QStringLiteral("WhisperContext"), qint64(context.error()),
                                  describeWhisperError(context.error())});
        return fail(WhisperStateError::couldNotLoadModel);
    }
    std::lock_guard lock(mutex_);
    whisperContext_ = context.value();
    loadedModel_ = model.id;
    return {};
}

void WhisperState::scheduleModelUnloadTimer() {
    // The timer is handled on the main thread, where loadActiveModel also stops it. Each call
    // restarts the full delay.
    MainQueue::async(this, [this] {
        const double delay = WhisperStateSettings::voiceModelActiveDelay.read();
        Logging::debug({QStringLiteral("Set model unload timer: Scheduled for ") + decimalText(delay) +
                        QStringLiteral(" seconds")});
        voiceModelUnloadTimer_.stop();
        // Seconds become whole milliseconds: 2.5 gives 2500, and a negative setting is raised to
        // 0.
        voiceModelUnloadTimer_.start(std::max(0, int(delay * 1000.0)));
    });
}

void WhisperState::unloadVoiceModel() {
    Logging::debug({"Unload voice model"});
    std::shared_ptr<AxEngine> engine;
    std::shared_ptr<WhisperContext> context;
    std::uint64_t loads = 0;
    {
        std::lock_guard lock(mutex_);
        // The id is cleared in the same locked step that takes the context, so no load can find
        // the model marked as loaded while its context is already gone.
        loadedModel_.reset();
        context = std::exchange(whisperContext_, nullptr);
        // Only copied, unlike the context: the member keeps the engine until the task below has
        // unloaded it.
        engine = coreMLEngine_;
        loads = axEngineLoads_;
    }
    if (context) {
        // Freed outside the lock; what the model took goes back to the system, not only to the
        // allocator.
        context.reset();
        returnFreeMemoryToTheSystem();
    }
    if (!engine) {
        return;
    }
    // Unloads the engine of this moment; a dictation that loads the model again meanwhile keeps
    // the engine it loaded.
    startTask([this, engine, loads] {
        engine->unloadModels();
        {
            std::lock_guard lock(mutex_);
            // If the count was 3 at the unload and a new load made it 4, the old engine is
            // unloaded through the captured pointer while the member, now the newer engine, stays.
            if (axEngineLoads_ == loads) {
                coreMLEngine_.reset();
            }
        }
        returnFreeMemoryToTheSystem();
    });
}
