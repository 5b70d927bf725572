/*
 * Stands in for a sound server in memory: tests set up sources, sinks and failures, the code under
 * test reads volumes and opens record streams, and the tests then push chunks or endings into
 * those streams. A StreamState joins the two sides, held both by the backend's list and by the
 * stream object handed out. One recursive mutex guards the shared state, and callbacks run with it
 * held on the thread that caused them, so a callback can call back in, for instance to stop its
 * own stream. Streams refer to that mutex, so the backend must outlive them.
 */
#include "support/FakeAudioBackend.h"

#include <algorithm>

struct FakeAudioBackend::StreamState {
    QString sourceName;
    AudioStreamFormat format;
    RecordCallbacks callbacks;
    // Goes from true to false once and never back. A closed entry stays in the backend's list and
    // is skipped there; opening the same source again makes a new state.
    bool open = true;
};

namespace {
class FakeRecordStream final : public RecordStream {
public:
    FakeRecordStream(std::shared_ptr<FakeAudioBackend::StreamState> state, std::recursive_mutex& mutex)
        : state_(std::move(state)), mutex_(mutex) {}
    ~FakeRecordStream() override { stop(); }
    AudioStreamFormat format() const override { return state_->format; }
    void stop() override {
        // Waiting for the backend's mutex means that a stop from another thread returns only after
        // a delivery in progress has finished, so no chunk follows it. Stopping twice, as when the
        // destructor runs after an explicit stop, changes nothing.
        std::lock_guard lock(mutex_);
        state_->open = false;
    }

private:
    std::shared_ptr<FakeAudioBackend::StreamState> state_;
    std::recursive_mutex& mutex_;
};

AudioBackendError missing(const QString& name) {
    return AudioBackendError{AudioBackendError::Kind::noSuchDevice, QStringLiteral("No device %1").arg(name)};
}

const AudioBackendError serverGone{AudioBackendError::Kind::serverUnavailable,
                                   QStringLiteral("The sound server is not running")};
} // namespace

FakeAudioBackend::FakeAudioBackend() {
    // A test that sets up no devices still has one source and one sink, both the defaults. Opening
    // "mic" with an empty request gives int16 at 48000 Hz in stereo.
    sources_ = {AudioSourceInfo{QStringLiteral("mic"), QStringLiteral("Microphone"), 1,
                                AudioStreamFormat{AudioSampleType::int16, 48000, 2}}};
    defaultSource_ = QStringLiteral("mic");
    sinks_ = {Sink{QStringLiteral("speaker")}};
    defaultSink_ = QStringLiteral("speaker");
}

void FakeAudioBackend::setRecordingAllowed(bool allowed) {
    std::lock_guard lock(mutex_);
    // Read by recordingRefusal alone; openRecordStream does not look at it.
    recordingAllowed_ = allowed;
}

void FakeAudioBackend::setServerRunning(bool running) {
    std::lock_guard lock(mutex_);
    // Set before the callbacks below run, so one that tries to reopen its stream at once is
    // answered with serverGone and adds nothing to the list being walked.
    serverRunning_ = running;
    if (running) {
        return;
    }
    for (const auto& stream : streams_) {
        if (stream->open) {
            // Closed before the callback, so that the callback already finds the stream gone from
            // openStreamCount and is not told twice.
            stream->open = false;
            if (stream->callbacks.onFailure) {
                stream->callbacks.onFailure(serverGone);
            }
        }
    }
}

void FakeAudioBackend::setSources(std::vector<AudioSourceInfo> sources,
                                  std::optional<QString> defaultSource) {
    std::lock_guard lock(mutex_);
    // Streams already open stay open even if their source is no longer listed, and volumes written
    // earlier are kept by name.
    sources_ = std::move(sources);
    defaultSource_ = std::move(defaultSource);
}

void FakeAudioBackend::setSinks(std::vector<Sink> sinks, std::optional<QString> defaultSink) {
    std::lock_guard lock(mutex_);
    // Volume and mute state live in the Sink itself, so a new list also replaces the levels
    // written to the old one.
    sinks_ = std::move(sinks);
    defaultSink_ = std::move(defaultSink);
}

void FakeAudioBackend::failNextStream(std::optional<AudioBackendError> error) {
    std::lock_guard lock(mutex_);
    // Used up by one attempt to open; passing nullopt cancels an error still waiting.
    nextStreamError_ = std::move(error);
}

void FakeAudioBackend::failVolumeWrites(bool fail) {
    std::lock_guard lock(mutex_);
    failVolumeWrites_ = fail;
}

void FakeAudioBackend::deliverSamples(const QString& sourceName, const std::vector<float>& samples) {
    AudioChunk chunk;
    // The chunk states its own format, whatever format the receiving stream was opened with;
    // nothing is converted on the way.
    chunk.format = AudioStreamFormat{AudioSampleType::float32, 16000, 1};
    // Borrowed from the caller's vector without a copy, so a callback that wants the samples later
    // must copy them.
    chunk.data = samples.data();
    // Counted in bytes, not samples: 160 samples, 10 ms at this rate, make 640 bytes.
    chunk.byteCount = samples.size() * sizeof(float);
    deliver(sourceName, chunk);
}

void FakeAudioBackend::deliver(const QString& sourceName, const AudioChunk& chunk) {
    std::lock_guard lock(mutex_);
    for (const auto& stream : streams_) {
        // Two open streams on one source both get the chunk, in the order they were opened. With
        // no match the chunk is dropped silently.
        if (stream->open && stream->sourceName == sourceName && stream->callbacks.onChunk) {
            stream->callbacks.onChunk(chunk);
        }
    }
}

void FakeAudioBackend::endStreams(const QString& sourceName) {
    std::lock_guard lock(mutex_);
    for (const auto& stream : streams_) {
        if (stream->open && stream->sourceName == sourceName) {
            // The source itself stays listed, so it can be opened again afterwards unless
            // setSources removes it.
            stream->open = false;
            if (stream->callbacks.onFailure) {
                stream->callbacks.onFailure(missing(sourceName));
            }
        }
    }
}

std::vector<FakeAudioBackend::OpenedStream> FakeAudioBackend::openedStreams() const {
    std::lock_guard lock(mutex_);
    // Includes attempts that were refused, so the length counts requests, not streams that came to
    // life.
    return opened_;
}

int FakeAudioBackend::openStreamCount() const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& stream : streams_) {
        count += stream->open ? 1 : 0;
    }
    return count;
}

std::optional<FakeAudioBackend::Sink> FakeAudioBackend::sink(const QString& name) const {
    std::lock_guard lock(mutex_);
    for (const auto& sink : sinks_) {
        if (sink.name == name) {
            return sink;
        }
    }
    return std::nullopt;
}

std::optional<float> FakeAudioBackend::sourceVolumeOf(const QString& name) const {
    std::lock_guard lock(mutex_);
    const auto found = sourceVolumes_.find(name);
    // Empty when no volume was ever written, whereas sourceVolume answers 1.0 in that case; this
    // lets a test tell an untouched source from one set to 1.0.
    return found == sourceVolumes_.end() ? std::nullopt : std::optional<float>(found->second);
}

std::optional<AudioBackendError> FakeAudioBackend::recordingRefusal() {
    std::lock_guard lock(mutex_);
    // A stopped server is reported ahead of denied access when both are set.
    if (!serverRunning_) {
        return serverGone;
    }
    if (!recordingAllowed_) {
        return AudioBackendError{AudioBackendError::Kind::operationFailed, QStringLiteral("Access denied")};
    }
    return std::nullopt;
}

Result<std::vector<AudioSourceInfo>, AudioBackendError> FakeAudioBackend::inputSources() {
    std::lock_guard lock(mutex_);
    if (!serverRunning_) {
        return fail(serverGone);
    }
    return sources_;
}

std::optional<QString> FakeAudioBackend::defaultSourceName() {
    std::lock_guard lock(mutex_);
    if (!serverRunning_) {
        return std::nullopt;
    }
    return defaultSource_;
}

std::optional<QString> FakeAudioBackend::defaultSinkName() {
    std::lock_guard lock(mutex_);
    return defaultSink_;
}

std::optional<QString> FakeAudioBackend::defaultSinkMonitorName() {
    std::lock_guard lock(mutex_);
    if (!defaultSink_) {
        return std::nullopt;
    }
    // The default sink "speaker" gives "speaker.monitor", the same name that openRecordStream
    // accepts.
    return *defaultSink_ + QStringLiteral(".monitor");
}

Result<std::unique_ptr<RecordStream>, AudioBackendError>
FakeAudioBackend::openRecordStream(const QString& sourceName, const RecordStreamRequest& request,
                                   RecordCallbacks callbacks) {
    std::lock_guard lock(mutex_);
    // Noted before any check, so that failed attempts are seen too.
    opened_.push_back({sourceName, request});
    if (!serverRunning_) {
        return fail(serverGone);
    }
    // Checked after the server state, so an attempt made while the server is down does not use up
    // the planned error. The exchange empties the slot as it takes the error, and the following
    // attempt goes through.
    if (nextStreamError_) {
        return fail(*std::exchange(nextStreamError_, std::nullopt));
    }
    std::optional<AudioStreamFormat> sourceFormat;
    for (const auto& source : sources_) {
        if (source.name == sourceName) {
            sourceFormat = source.format;
        }
    }
    // The monitor is not listed among the sources, so it is recognised by name, and only for the
    // current default sink. A listed source of the same name takes precedence with its own format.
    if (!sourceFormat && defaultSink_ && sourceName == *defaultSink_ + QStringLiteral(".monitor")) {
        sourceFormat = AudioStreamFormat{AudioSampleType::float32, 44100, 2};
    }
    if (!sourceFormat) {
        return fail(missing(sourceName));
    }
    auto state = std::make_shared<StreamState>();
    state->sourceName = sourceName;
    // Each part of the request that is left open falls back to the source's value: asking "mic"
    // for just 16000 Hz gives int16, 16000 Hz, 2 channels.
    state->format = AudioStreamFormat{request.sampleType.value_or(sourceFormat->sampleType),
                                      request.sampleRate.value_or(sourceFormat->sampleRate),
                                      request.channels.value_or(sourceFormat->channels)};
    state->callbacks = std::move(callbacks);
    // The backend's own share keeps the state and its callbacks alive even if the stream object is
    // destroyed from inside one of those callbacks.
    streams_.push_back(state);
    return std::unique_ptr<RecordStream>(std::make_unique<FakeRecordStream>(state, mutex_));
}

bool FakeAudioBackend::hasSource(const QString& sourceName) const {
    // Takes no lock itself; callers already hold the mutex. Monitor names are not found here, so
    // source volumes cannot be read or set for them unless they are listed.
    return std::any_of(sources_.begin(), sources_.end(),
                       [&](const AudioSourceInfo& source) { return source.name == sourceName; });
}

Result<float, AudioBackendError> FakeAudioBackend::sourceVolume(const QString& sourceName) {
    std::lock_guard lock(mutex_);
    if (!hasSource(sourceName)) {
        return fail(missing(sourceName));
    }
    const auto found = sourceVolumes_.find(sourceName);
    if (found == sourceVolumes_.end()) {
        // A listed source that was never written to counts as being at full volume.
        return 1.0f;
    }
    return found->second;
}

Result<void, AudioBackendError> FakeAudioBackend::setSourceVolume(const QString& sourceName, float volume) {
    std::lock_guard lock(mutex_);
    // Comes before the lookup, so an unknown device also gets "refused" while writes are failing.
    if (failVolumeWrites_) {
        return fail(AudioBackendError{AudioBackendError::Kind::operationFailed, QStringLiteral("refused")});
    }
    if (!hasSource(sourceName)) {
        return fail(missing(sourceName));
    }
    // Stored as given, without clamping to a range.
    sourceVolumes_[sourceName] = volume;
    return {};
}

Result<float, AudioBackendError> FakeAudioBackend::sinkVolume(const QString& sinkName) {
    std::lock_guard lock(mutex_);
    for (const auto& sink : sinks_) {
        if (sink.name == sinkName) {
            return sink.volume;
        }
    }
    return fail(missing(sinkName));
}

Result<void, AudioBackendError> FakeAudioBackend::setSinkVolume(const QString& sinkName, float volume) {
    std::lock_guard lock(mutex_);
    if (failVolumeWrites_) {
        return fail(AudioBackendError{AudioBackendError::Kind::operationFailed, QStringLiteral("refused")});
    }
    for (auto& sink : sinks_) {
        if (sink.name == sinkName) {
            sink.volume = volume;
            return {};
        }
    }
    return fail(missing(sinkName));
}

Result<bool, AudioBackendError> FakeAudioBackend::sinkMuted(const QString& sinkName) {
    std::lock_guard lock(mutex_);
    for (const auto& sink : sinks_) {
        if (sink.name == sinkName) {
            return sink.muted;
        }
    }
    return fail(missing(sinkName));
}

Result<void, AudioBackendError> FakeAudioBackend::setSinkMuted(const QString& sinkName, bool muted) {
    std::lock_guard lock(mutex_);
    // The failVolumeWrites switch does not apply to muting, so a test can have volume writes fail
    // while muting still works.
    for (auto& sink : sinks_) {
        if (sink.name == sinkName) {
            sink.muted = muted;
            return {};
        }
    }
    return fail(missing(sinkName));
}
