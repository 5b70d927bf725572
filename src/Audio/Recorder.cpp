/*
 * Records the microphone, and the system audio when the switch passed in says so, as float samples
 * kept in memory and saved to output.wav by checkpoints. A microphone chunk becomes a buffer, is
 * resampled, reduced to its first channel, appended under mutex_ and handed to a callback; system
 * buffers skip the resampling. Energy steps, commits, mixes and checkpoints read the same arrays
 * under that lock. startRecording clears the previous recording before it opens a capture.
 * Stopping keeps the samples and the folder until the next reset, so writeWavFile can still
 * complete the file.
 */
#include "Audio/Recorder.h"

#include "Audio/AudioFileConversion.h"
#include "Audio/SampleLevels.h"
#include "Core/AppFolders.h"
#include "Core/MainThreadCall.h"
#include "Core/SampleUtilities.h"
#include "Core/TimeUtilities.h"
#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <QDir>
#include <QFileInfo>

// The member backend_ has to be declared before coreAudioManager_, because coreAudioManager_ is
// built from the member after the parameter was moved away. An empty clock falls back to
// currentTimeMillis, so now() can call clock_ without a check.
Recorder::Recorder(SystemAudioSwitch usesSystemAudio, AudioManager& audioManager,
                   std::shared_ptr<AudioBackend> backend, Clock clock, QObject* parent)
    : QObject(parent), usesSystemAudio_(std::move(usesSystemAudio)), audioManager_(audioManager),
      backend_(std::move(backend)), clock_(clock ? std::move(clock) : Clock(&currentTimeMillis)),
      coreAudioManager_(backend_) {
    microphoneLastRunTimestamp_ = now();
    systemLastRunTimestamp_ = now();
    stopDelay_.setSingleShot(true);
    energyDelay_.setSingleShot(true);
}

Recorder::~Recorder() {
    {
        // The owners of the callbacks may be gone already; the converter's tail goes nowhere.
        std::lock_guard lock(mutex_);
        microphoneBufferCallback_ = nullptr;
        systemBufferCallback_ = nullptr;
        mixedBufferCallback_ = nullptr;
    }
    coreAudioManager_.stop();
    tearDownCapture();
    stopSystemAudio();
}

int64_t Recorder::now() const {
    return clock_();
}

// Runs on the main thread, since it changes the lists kept for that thread and emits their
// signals. The callbacks and the converter are left as they are; a converter is dropped by
// flushConverter instead.
void Recorder::reset() {
    microphoneLastRunTimestamp_ = now();
    systemLastRunTimestamp_ = now();
    {
        std::lock_guard lock(mutex_);
        microphoneFloatData_.clear();
        microphoneBufferData_.clear();
        systemFloatData_.clear();
        systemFloatDataBuffer_.clear();
        activeRecordingFolderURL_.reset();
        // Counts the checkpoint interval from the reset, so the first checkpoint caused by samples
        // comes more than a second later.
        lastWriteWavFileTimestamp_ = now();
    }
    microphoneEnergyChunks_.clear();
    systemEnergyChunks_.clear();
    reducedSamples_.clear();
    Q_EMIT microphoneEnergyChunksChanged();
    Q_EMIT systemEnergyChunksChanged();
    Q_EMIT reducedSamplesChanged();
}

void Recorder::setMicrophoneBufferCallback(BufferCallback callback) {
    // Capture threads copy the callback under this lock and call the copy after releasing it, so a
    // call to the previous callback may still be running when this returns.
    std::lock_guard lock(mutex_);
    microphoneBufferCallback_ = std::move(callback);
}

void Recorder::setSystemBufferCallback(BufferCallback callback) {
    std::lock_guard lock(mutex_);
    systemBufferCallback_ = std::move(callback);
}

void Recorder::setMixedBufferCallback(BufferCallback callback) {
    std::lock_guard lock(mutex_);
    mixedBufferCallback_ = std::move(callback);
}

std::vector<PcmBufferPtr> Recorder::getMicrophoneBufferData() const {
    std::lock_guard lock(mutex_);
    return microphoneBufferData_;
}

void Recorder::forwardMicrophoneBuffers(BufferCallback callback) {
    // The lock is held across the replay and the assignment. keepMicrophoneSamples appends a
    // buffer and picks its callback in one locked step, so a buffer is either part of this replay
    // or goes to the new callback, not both. An empty callback skips the replay and just clears
    // the current one.
    std::lock_guard lock(mutex_);
    if (callback) {
        for (const PcmBufferPtr& buffer : microphoneBufferData_) {
            const float* samples = buffer->floatChannel(0);
            callback(samples ? std::vector<float>(samples, samples + buffer->frameLength())
                             : std::vector<float>{},
                     buffer);
        }
    }
    microphoneBufferCallback_ = std::move(callback);
}

std::vector<float> Recorder::microphoneFloatData() const {
    std::lock_guard lock(mutex_);
    return microphoneFloatData_;
}

std::vector<float> Recorder::systemFloatData() const {
    std::lock_guard lock(mutex_);
    return systemFloatData_;
}

std::vector<float> Recorder::takeSystemFloatDataBuffer() {
    std::lock_guard lock(mutex_);
    // Leaves an empty array behind for the next take. systemFloatData_ holds the same samples for
    // the whole recording and is not touched.
    return std::exchange(systemFloatDataBuffer_, {});
}

std::optional<QString> Recorder::activeRecordingFolderURL() const {
    std::lock_guard lock(mutex_);
    return activeRecordingFolderURL_;
}

// Start, stop, cancel.

Result<void, RecorderError> Recorder::startRecording() {
    // Has to come before the capture opens: samples may arrive as soon as it runs, and a later
    // reset would throw away the first of them.
    reset();
    if (auto started = startMicrophoneCapture(); !started) {
        // A failed start can leave work half done. startCaptureSession, for example, raises the
        // input volume before it opens the stream, and tearDownCapture is what restores it.
        coreAudioManager_.stop();
        tearDownCapture();
        stopSystemAudio();
        return started;
    }
    if (usesSystemAudio_ && usesSystemAudio_()) {
        screenRecorder_ = std::make_unique<ScreenRecorder>(backend_);
        screenRecorder_->start([this](const PcmBufferPtr& buffer) { processSystemBuffer(buffer); });
    }
    if (RecorderSettings::adjustOutputVolume.read()) {
        // Tests for a running recorder, not just an existing one: if the system capture did not
        // start there is nothing to protect, and the output is muted as usual. This is why the
        // system audio starts before the muting is decided.
        if (screenRecorder_ && screenRecorder_->isRunning()) {
            // Muting the output silences its monitor too, which is what this recording records.
            Logging::info({"The output is not muted: this recording captures the system audio"});
        } else {
            outputMuter_.muteOutput(*backend_);
        }
    }
    // output.wav exists from the start, and grows from the first checkpoint on.
    wavWriter_.checkpoint();
    return {};
}

Result<void, RecorderError> Recorder::startMicrophoneCapture() {
    if (const auto refusal = backend_->recordingRefusal()) {
        // Any refusal other than a missing server is reported as a missing permission.
        if (refusal->kind == AudioBackendError::Kind::serverUnavailable) {
            logError(QStringLiteral("The sound server is not available: ") + refusal->description);
            return fail(RecorderError{RecorderError::Kind::soundServerUnavailable, {}});
        }
        Logging::error({"Does not have microphone access"});
        return fail(RecorderError{RecorderError::Kind::deviceRecordPermissionNotGranted, {}});
    }
    // Chooses between two sources, CoreAudioManager or a record stream owned by this class. Both
    // feed processMicrophoneSampleBuffer, but the input volume is adjusted just for the second.
    if (RecorderSettings::useAudioEngine.read()) {
        const auto device = audioManager_.recordingInputDevice();
        if (!device) {
            Logging::error({"Could not find input device"});
            return fail(RecorderError{RecorderError::Kind::couldNotFindAudioDevice,
                                      AudioSettings::selectedDeviceID.read()});
        }
        auto started = coreAudioManager_.start(
            device->uniqueID, [this](const AudioChunk& chunk) { processMicrophoneSampleBuffer(chunk); },
            [this](const AudioBackendError& error) { microphoneStreamEnded(error); });
        if (!started) {
            logError(QStringLiteral("Could not start the audio input: ") + started.error().description);
            return fail(RecorderError{RecorderError::Kind::audioDeviceNotAvailable, {}});
        }
    } else if (auto started = startCaptureSession(); !started) {
        return started;
    }
    // The folder is made outside the lock, so that capture threads need not wait for the disk.
    // Samples that arrive before the path is set stay in memory, and checkpointSamples returns
    // nothing until then. If no folder can be made the recording still goes on, without a path for
    // output.wav.
    auto folder = createRecordingFolder();
    std::lock_guard lock(mutex_);
    activeRecordingFolderURL_ = std::move(folder);
    return {};
}

Result<void, RecorderError> Recorder::startCaptureSession() {
    Logging::debug({"Starting recording AV capture session"});
    const QString selectedDeviceID = AudioSettings::selectedDeviceID.read();
    const auto device = audioManager_.recordingInputDevice();
    if (!device) {
        logError(QStringLiteral("Could not find the selected audio device ") + selectedDeviceID);
        return fail(RecorderError{RecorderError::Kind::couldNotFindAudioDevice, selectedDeviceID});
    }
    if (RecorderSettings::adjustInputVolume.read()) {
        // The old volume is saved before it is changed, and tearDownCapture restores it. A failure
        // to raise it is logged and does not stop the recording.
        audioManager_.saveInputVolume(device->uniqueID);
        if (!audioManager_.setInputVolume(device->uniqueID, 1.0f)) {
            logError(QStringLiteral("Could not adjust input volume"));
        }
    }
    RecordCallbacks callbacks;
    callbacks.onChunk = [this](const AudioChunk& chunk) { processMicrophoneSampleBuffer(chunk); };
    // Numbers each attempt to open a stream. The failure callback keeps its own number, because
    // the block it posts may run after that session has ended and another has begun.
    const uint64_t session = ++captureSessionStarts_;
    callbacks.onFailure = [this, session](const AudioBackendError& error) {
        logError(QStringLiteral("The audio capture stopped: ") + error.description);
        // The stream belongs to the main thread; the backend's lock is held here.
        MainQueue::async(this, [this, session, error] {
            // Suppose session 1 fails and posts this block, but the user stops and starts session
            // 2 first: 1 no longer equals the counter's 2, so the new stream is left running. The
            // null check covers a session that was torn down with no new one after it.
            if (captureSession_ && session == captureSessionStarts_) {
                captureSession_->stop();
                microphoneStreamEnded(error);
            }
        });
    };
    // No format is asked for: the source delivers its own.
    auto stream = backend_->openRecordStream(device->uniqueID, RecordStreamRequest{}, std::move(callbacks));
    if (!stream) {
        const auto& error = stream.error();
        // Translates the backend's error kinds into the recorder's own. With no default label, a
        // compiler that checks enum switches can point out a newly added kind.
        switch (error.kind) {
        case AudioBackendError::Kind::streamFailed:
            logError(QStringLiteral("Could not add audio input to capture session"));
            return fail(RecorderError{RecorderError::Kind::couldNotAddAudioInput, {}});
        case AudioBackendError::Kind::operationFailed:
        case AudioBackendError::Kind::unsupportedProperty:
            logError(QStringLiteral("Could not add audio data output to capture session"));
            return fail(RecorderError{RecorderError::Kind::couldNotAddAudioOutput, {}});
        case AudioBackendError::Kind::noSuchDevice:
        case AudioBackendError::Kind::serverUnavailable:
            logError(QStringLiteral("Could not create AVCaptureDeviceInput: ") + error.description);
            return fail(RecorderError{RecorderError::Kind::audioDeviceNotAvailable, {}});
        }
    }
    captureSession_ = std::move(stream).value();
    Logging::debug({"Started running AV capture session"});
    return {};
}

// The stream stops before the flush. A chunk arriving after the flush would make a new converter,
// and its samples would land behind the tail. Without a session this still restores the volume and
// flushes, because the CoreAudioManager path uses the same converter.
void Recorder::tearDownCapture() {
    if (captureSession_) {
        captureSession_->stop();
        captureSession_.reset();
    }
    audioManager_.restoreInputVolume();
    flushConverter();
}

void Recorder::flushConverter() {
    std::vector<float> tail;
    {
        std::lock_guard lock(mutex_);
        // There is no converter when the source already delivers the recording format, since
        // resampleToRecordingFormat then returns its input unchanged.
        if (!audioConverter_) {
            return;
        }
        audioConverter_->flush(tail);
        audioConverter_.reset();
    }
    if (tail.empty()) {
        return;
    }
    // Runs after the lock is released, because keepMicrophoneSamples takes the same non-recursive
    // mutex. If no buffer can be made the samples are kept all the same, and the microphone
    // callback then gets a null buffer with them.
    PcmBufferPtr buffer = PcmBuffer::make(recordingFormat(), uint32_t(tail.size()));
    if (buffer) {
        std::copy(tail.begin(), tail.end(), buffer->floatChannel(0));
        buffer->setFrameLength(uint32_t(tail.size()));
    }
    // The capture has ended: the tail is kept and handed on, without a checkpoint of its own.
    keepMicrophoneSamples(tail, buffer);
}

void Recorder::stopSystemAudio() {
    if (screenRecorder_) {
        screenRecorder_->stop();
        screenRecorder_.reset();
    }
}

void Recorder::microphoneStreamEnded(const AudioBackendError& error) {
    const bool serverGone = error.kind == AudioBackendError::Kind::serverUnavailable;
    logError(QStringLiteral("The microphone stopped during the recording: ") + error.description);
    Q_EMIT microphoneCaptureEnded(serverGone, error.description);
}

void Recorder::stopRecording(std::function<void()> done) {
    // Removes the handler of an earlier stop. A second call within the 250 ms restarts the wait,
    // and the `done` of the first call is not run.
    stopDelay_.disconnect();
    connect(&stopDelay_, &QTimer::timeout, this, [this, done = std::move(done)] {
        endCapture();
        if (done) {
            done();
        }
    });
    stopDelay_.start(250);
}

void Recorder::cancelRecording() {
    endCapture();
}

// Leaves the samples and activeRecordingFolderURL_ in place, after a cancel as well as after a
// stop; reset clears them.
void Recorder::endCapture() {
    // The direct input stops first so that no buffer arrives after the converter's flush.
    coreAudioManager_.stop();
    tearDownCapture();
    stopSystemAudio();
    // What the start muted is given back even when the setting was switched off meanwhile.
    outputMuter_.unmuteOutput(*backend_);
}

// Data path.

void Recorder::processMicrophoneSampleBuffer(const AudioChunk& chunk) {
    // A chunk that cannot be turned into a buffer or resampled is logged and dropped, and the
    // recording continues with the next one.
    auto buffer = bufferFromChunk(chunk);
    if (!buffer) {
        logError(QStringLiteral("Could not convert to PCMBuffer"));
        return;
    }
    auto converted = resampleToRecordingFormat(buffer);
    if (!converted) {
        logError(QStringLiteral("Could not resample buffer"));
        return;
    }
    appendMicrophoneSamples(processConvertedBuffer(converted), converted);
}

void Recorder::appendMicrophoneSamples(const std::vector<float>& samples, const PcmBufferPtr& buffer) {
    // The resampler gives back no frames while it fills its delay: such a buffer is no audio, and
    // for a live stream an empty frame would mean its end.
    if (samples.empty()) {
        return;
    }
    keepMicrophoneSamples(samples, buffer);
    // Comes after the append, so that a checkpoint due now can already include these samples.
    writeWavFileIfNeeded();
}

void Recorder::keepMicrophoneSamples(const std::vector<float>& samples, const PcmBufferPtr& buffer) {
    BufferCallback callback;
    {
        // Appending and copying the callback form one locked step, which forwardMicrophoneBuffers
        // relies on. The call itself happens outside the lock, so a live callback may use the
        // recorder's locking getters.
        std::lock_guard lock(mutex_);
        microphoneFloatData_.insert(microphoneFloatData_.end(), samples.begin(), samples.end());
        if (buffer) {
            microphoneBufferData_.push_back(buffer);
        }
        callback = microphoneBufferCallback_;
    }
    if (callback) {
        callback(samples, buffer);
    }
}

PcmBufferPtr Recorder::resampleToRecordingFormat(const PcmBufferPtr& buffer) {
    if (buffer->format() == recordingFormat()) {
        return buffer;
    }
    // Guards the converter against flushConverter, which drops it from another thread. The
    // converter holds samples between chunks, so it is reused while the input format stays the
    // same and replaced when the format changes.
    std::lock_guard lock(mutex_);
    if (!audioConverter_ || !(audioConverter_->inputFormat() == buffer->format())) {
        audioConverter_ = SampleConverter::make(buffer->format());
    }
    // The null result makes the caller drop this chunk; the next chunk tries to make a converter
    // again.
    if (!audioConverter_) {
        return nullptr;
    }
    auto output = audioConverter_->convert(*buffer);
    if (!output) {
        logError(QStringLiteral("Failed to create output buffer"));
    }
    return output;
}

std::vector<float> Recorder::processConvertedBuffer(const PcmBufferPtr& buffer) {
    auto channels = buffer->floatSamples();
    // Keeps the first channel and ignores any others. A buffer without float data gives an empty
    // array, which appendMicrophoneSamples then drops.
    std::vector<float> first =
        channels && !channels->empty() ? std::move(channels->front()) : std::vector<float>{};
    if (!buffer->hasFloatData()) {
        logError(QStringLiteral("No audio data"));
    }
    publishLevels(first);
    return first;
}

void Recorder::publishLevels(const std::vector<float>& samples) {
    // The levels are worked out on the calling thread, and just the result is posted, since
    // reducedSamples_ belongs to the main thread. Microphone and system audio share that one list,
    // so it shows whichever was posted last.
    MainQueue::async(this, [this, levels = reduceSamples(samples, 100)] {
        reducedSamples_ = levels;
        Q_EMIT reducedSamplesChanged();
    });
}

void Recorder::processSystemBuffer(const PcmBufferPtr& buffer) {
    // System buffers are used as they come, without the resampling step. This path asks for no
    // checkpoint: microphone samples drive those, and the system samples are mixed in when one
    // runs.
    const auto samples = processConvertedBuffer(buffer);
    BufferCallback callback;
    {
        std::lock_guard lock(mutex_);
        systemFloatData_.insert(systemFloatData_.end(), samples.begin(), samples.end());
        systemFloatDataBuffer_.insert(systemFloatDataBuffer_.end(), samples.begin(), samples.end());
        callback = systemBufferCallback_;
    }
    if (callback) {
        callback(samples, buffer);
    }
}

std::vector<float> Recorder::mixedSamples(float fromSecond) const {
    // Held for the whole mix, so both streams are seen at the same moment; capture threads wait
    // meanwhile.
    std::lock_guard lock(mutex_);
    return mixedSamplesFrom(microphoneFloatData_, systemFloatData_, fromSecond);
}

// Energy steps and commits.

void Recorder::energyStep() {
    EnergyChunk microphone;
    EnergyChunk system;
    {
        std::lock_guard lock(mutex_);
        microphone = energyChunkOf(microphoneFloatData_);
        system = energyChunkOf(systemFloatData_);
    }
    // Each step adds one entry to both lists, even for a stream that has no samples.
    microphoneEnergyChunks_.push_back(microphone);
    Q_EMIT microphoneEnergyChunksChanged();
    systemEnergyChunks_.push_back(system);
    Q_EMIT systemEnergyChunksChanged();
}

void Recorder::updateEnergyChunks(std::function<void()> done) {
    energyStep();
    // Replaces the handler of an earlier call whose wait has not ended, so just the latest `done`
    // runs.
    energyDelay_.disconnect();
    connect(&energyDelay_, &QTimer::timeout, this, [done = std::move(done)] {
        if (done) {
            done();
        }
    });
    energyDelay_.start(int(energyStepMs));
}

void Recorder::commitEnergyChunks(bool forceCommit, const OnChunk& onChunk) {
    // One time serves both streams and their acknowledgements, so an acknowledgement that comes
    // late still records when the decision was made.
    const int64_t time = now();
    struct Stream {
        std::vector<EnergyChunk>* chunks;
        const std::vector<float>* samples;
        int64_t* lastRun;
        void (Recorder::*changed)();
    };
    // Only the addresses of the sample arrays are taken here; their contents are read inside the
    // lock below.
    const Stream streams[] = {
        {&microphoneEnergyChunks_, &microphoneFloatData_, &microphoneLastRunTimestamp_,
         &Recorder::microphoneEnergyChunksChanged},
        {&systemEnergyChunks_, &systemFloatData_, &systemLastRunTimestamp_,
         &Recorder::systemEnergyChunksChanged},
    };
    for (const auto& stream : streams) {
        std::vector<float> samples;
        std::optional<SpeechPiece> piece;
        {
            std::lock_guard lock(mutex_);
            piece = decideSpeechCommit(*stream.chunks, stream.samples->size(), time, *stream.lastRun,
                                       forceCommit);
            if (piece) {
                // Copies the newest samples: with 48000 in the stream and a sampleCount of 16000,
                // those from index 32000 to 47999. The count must not exceed the stream's size,
                // which is why it is decided and used under one lock.
                samples.assign(stream.samples->end() - std::ptrdiff_t(piece->sampleCount),
                               stream.samples->end());
            }
        }
        if (!piece) {
            continue;
        }
        Q_EMIT(this->*stream.changed)();
        int64_t* lastRun = stream.lastRun;
        // The last run time moves when the receiver acknowledges the piece. With a last run at
        // 2000 and a commit at 5000 it becomes 5000, and without the call it stays 2000 for the
        // next decision. The acknowledgement writes into the recorder, so it must run on the main
        // thread while the recorder exists. The lock is free by now, so the receiver may read the
        // recorder.
        onChunk(samples, piece->run, [lastRun, time] { *lastRun = time; });
    }
}

// Recording folder and output.wav.

std::optional<QString> Recorder::createRecordingFolder() {
    auto base = appSubfolderURL(QStringLiteral("recordings"));
    if (!base) {
        Logging::error({"Could not create output directory"});
        return std::nullopt;
    }
    // Named by the seconds since 1970; a recording started in a second that already has a folder
    // takes the next free second, so two recordings never share one.
    QDir recordings(base.value());
    // Uses the real time, not clock_, so a substituted clock does not change folder names. For
    // example, 1700000000500 ms gives 1700000000, and if that name is taken 1700000001 is tried
    // next.
    int64_t seconds = currentTimeMillis() / 1000;
    for (int attempt = 0; attempt < 1000; ++attempt, ++seconds) {
        const QString name = QString::number(seconds);
        if (recordings.exists(name)) {
            continue;
        }
        // What was said and the captured context are the user's alone.
        if (recordings.mkdir(name,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            const QString folder = recordings.filePath(name);
            Logging::debug({QStringLiteral("Created output directory ") + folder});
            return folder;
        }
        // If the name exists now, something else created it after the check above, and the next
        // second is tried. Otherwise the directory itself cannot be written to, and more attempts
        // would not help.
        if (!recordings.exists(name)) {
            break;
        }
    }
    Logging::error({"Could not create output directory"});
    return std::nullopt;
}

void Recorder::writeWavFileIfNeeded() {
    const int64_t time = now();
    {
        std::lock_guard lock(mutex_);
        // Exactly 1000 ms is not enough: after a checkpoint at 5000, time 6000 returns and 6001
        // goes on. Checking and setting the time under one lock keeps two threads from claiming
        // the same checkpoint.
        if (time - lastWriteWavFileTimestamp_ <= wavCheckpointIntervalMs) {
            return;
        }
        lastWriteWavFileTimestamp_ = time;
    }
    wavWriter_.checkpoint();
}

WavCheckpointSamples Recorder::checkpointSamples(const QString& writtenPath, std::size_t writtenCount) {
    // Asked outside the lock: the provider belongs to another subsystem.
    const bool withSystemAudio = usesSystemAudio_ && usesSystemAudio_();
    WavCheckpointSamples ready;
    std::lock_guard lock(mutex_);
    if (!activeRecordingFolderURL_) {
        return ready;
    }
    ready.path = QDir(*activeRecordingFolderURL_).filePath(QStringLiteral("output.wav"));
    // Continues after the samples already written to this path. A different path means a new
    // recording, which starts at sample 0.
    const std::size_t from = ready.path == writtenPath ? writtenCount : 0;
    const std::size_t microphone = microphoneFloatData_.size();
    // Without system audio the second length equals the first, so every microphone sample counts
    // as final and no lag applies.
    const std::size_t system = withSystemAudio ? systemFloatData_.size() : microphone;
    // Where both streams have samples the mix is final. A stream that falls behind by more than
    // the allowed lag is taken as silent beyond its end, so that the file keeps up; the final
    // write mixes those samples in again.
    ready.finalUntil = std::min(microphone, system);
    const std::size_t longer = std::max(microphone, system);
    const auto lagAllowed = std::size_t(checkpointStreamLagSamples);
    // With 80000 microphone and 40000 system samples, 40000 are final, but 80000 - 32000 = 48000
    // is larger, so the file grows to 48000. With 50000 and 40000 the lag limit gives 18000, and
    // the end stays at 40000. The comparison before the subtraction keeps the unsigned value from
    // wrapping for short recordings.
    const std::size_t end = std::max(ready.finalUntil, longer > lagAllowed ? longer - lagAllowed : 0);
    // The end can lie before what is written, for instance when system audio is switched on
    // partway and its stream is still short. Returning here keeps `end - from` from wrapping; the
    // path is still passed on.
    if (end <= from) {
        return ready;
    }
    ready.samples.assign(end - from, 0.0f);
    const auto add = [&](const std::vector<float>& stream) {
        // Stops at the end of the shorter stream, which leaves the other stream's samples alone in
        // the sum from there on.
        for (std::size_t i = from; i < std::min(end, stream.size()); ++i) {
            ready.samples[i - from] += stream[i];
        }
    };
    add(microphoneFloatData_);
    if (withSystemAudio) {
        add(systemFloatData_);
    }
    return ready;
}

WavCheckpointWriter::Outcome Recorder::writeWavFile(std::vector<float> samples) {
    const auto url = getWavFileURL();
    if (!url) {
        // Without a folder the caller gets a future that is already complete and holds the error,
        // so it handles both cases in the same way.
        std::promise<Result<void, QString>> none;
        none.set_value(fail(QStringLiteral("No active output folder URL")));
        return none.get_future().share();
    }
    return wavWriter_.finish(*url, std::move(samples));
}

std::optional<QString> Recorder::getWavFileURL() const {
    const auto folder = activeRecordingFolderURL();
    if (!folder) {
        Logging::error({"No active output folder URL "});
        return std::nullopt;
    }
    // Must name the same file as checkpointSamples, so that the final write completes the file the
    // checkpoints began.
    return QDir(*folder).filePath(QStringLiteral("output.wav"));
}

// A whole file through the microphone path.

Result<std::vector<float>, QString> Recorder::processAudioFile(const QString& path) {
    callOnMainThread(this, [this] { reset(); });
    auto read = recordingSamplesOfFile(path);
    // Treats a readable file without samples as an error, so it takes the same way out as an
    // unreadable one, before a folder is made.
    if (read && read.value().empty()) {
        read = fail(QStringLiteral("The file holds no audio."));
    }
    if (!read) {
        logError(QStringLiteral("Error reading audio file: ") + read.error());
        return read;
    }
    // Only a file that was read whole gets a recording folder.
    callOnMainThread(this, [this] {
        auto folder = createRecordingFolder();
        std::lock_guard lock(mutex_);
        activeRecordingFolderURL_ = std::move(folder);
    });
    std::vector<float> samples = std::move(read).value();
    auto buffer = PcmBuffer::make(recordingFormat(), uint32_t(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannel(0));
    buffer->setFrameLength(uint32_t(samples.size()));
    publishLevels(samples);
    // The samples go in as one buffer. A checkpoint follows here if more than a second has passed
    // since the reset; completing output.wav is left to writeWavFile.
    appendMicrophoneSamples(samples, buffer);
    return samples;
}
