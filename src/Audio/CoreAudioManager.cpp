/*
 * Records one source through the backend and mixes each interleaved chunk down to mono before
 * passing it on. Starting builds a session with the callbacks, a scratch buffer and the stream,
 * and publishes it in the shared state once the stream is open. A session ends through stop or
 * through a stream failure; both move it out of the state under the mutex, so just one of them
 * gets to stop it.
 */
#include "Audio/CoreAudioManager.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"

#include <vector>

void mixDownChannels(const float* interleaved, size_t frameCount, uint32_t channels, float* mono) {
    const float scale = channels > 0 ? 1.0f / float(channels) : 0.0f;
    for (size_t i = 0; i < frameCount; ++i) {
        float sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            sum += interleaved[i * channels + c];
        }
        mono[i] = sum * scale;
    }
}

struct CoreAudioManager::Session {
    QString deviceName;
    SampleCallback callback;
    EndedCallback onEnded;
    // Scratch space reused between deliveries; the chunk handed to the callback points into it, so
    // the next delivery overwrites those samples.
    std::vector<float> mono;
    // Last, so that it stops before the rest goes.
    std::unique_ptr<RecordStream> stream;
};

CoreAudioManager::CoreAudioManager(std::shared_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}

CoreAudioManager::~CoreAudioManager() {
    stop();
}

Result<void, AudioBackendError> CoreAudioManager::start(const QString& deviceName, SampleCallback callback,
                                                        EndedCallback onEnded) {
    QString name = deviceName;
    if (name.isEmpty()) {
        const auto fallback = backend_->defaultSourceName();
        if (!fallback) {
            return fail(AudioBackendError{AudioBackendError::Kind::noSuchDevice,
                                          QStringLiteral("No default input device")});
        }
        name = *fallback;
    }
    auto session = std::make_shared<Session>();
    session->deviceName = name;
    session->callback = std::move(callback);
    session->onEnded = std::move(onEnded);
    // The chunk callback gets a raw pointer because a shared one would let the session's own
    // stream keep the session alive.
    Session* raw = session.get();
    std::weak_ptr<Session> weakSession = session;
    RecordCallbacks callbacks;
    callbacks.onChunk = [raw](const AudioChunk& chunk) {
        const uint32_t frames = chunk.frameCount();
        raw->mono.resize(frames);
        mixDownChannels(static_cast<const float*>(chunk.data), frames, chunk.format.channels,
                        raw->mono.data());
        AudioChunk mono;
        mono.format = AudioStreamFormat{AudioSampleType::float32, chunk.format.sampleRate, 1};
        mono.data = raw->mono.data();
        mono.byteCount = size_t(frames) * sizeof(float);
        if (raw->callback) {
            raw->callback(mono);
        }
    };
    std::weak_ptr<State> weakState = state_;
    callbacks.onFailure = [weakState, weakSession](const AudioBackendError& error) {
        Logging::error({QStringLiteral("Audio input stream ended: ") + error.description});
        // The stream is stopped from the main thread; its callbacks hold the backend's lock here.
        MainQueue::async([weakState, weakSession, error] {
            // Locking fails once the manager or the session is gone, and the late failure is then
            // ignored.
            auto state = weakState.lock();
            auto ended = weakSession.lock();
            if (state && ended) {
                streamEnded(state, ended, error);
            }
        });
    };
    RecordStreamRequest request;
    request.sampleType = AudioSampleType::float32;
    auto stream = backend_->openRecordStream(name, request, std::move(callbacks));
    if (!stream) {
        return fail(stream.error());
    }
    session->stream = std::move(stream).value();
    // Published after the open succeeded, so a failed start leaves the state untouched.
    std::lock_guard lock(state_->mutex);
    state_->session = std::move(session);
    return {};
}

void CoreAudioManager::streamEnded(const std::shared_ptr<State>& state,
                                   const std::shared_ptr<Session>& session, const AudioBackendError& error) {
    std::shared_ptr<Session> ended;
    {
        std::lock_guard lock(state->mutex);
        // Compares the session itself and not just for null: after a stop and a new start, a
        // failure of the old stream must not tear down the new session.
        if (state->session != session) {
            return; // stopped meanwhile: nobody needs to hear of it
        }
        ended = std::move(state->session);
    }
    // Runs without the lock, so that the ended callback can call start or isRunning without
    // deadlocking on the mutex.
    ended->stream->stop();
    if (ended->onEnded) {
        ended->onEnded(error);
    }
}

void CoreAudioManager::stop() {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(state_->mutex);
        session = std::move(state_->session);
    }
    if (session) {
        session->stream->stop();
    }
}

bool CoreAudioManager::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->session != nullptr;
}

QString CoreAudioManager::currentDeviceName() const {
    std::lock_guard lock(state_->mutex);
    return state_->session ? state_->session->deviceName : QString();
}
