#pragma once

// The direct input session: records one source in its own rate and channel count as 32-bit
// float, averages the channels of each delivery into one, and hands the mono samples on, at the
// source's rate, on the sound server's thread. When the stream ends on its own (the device or
// the sound server went away), the session is torn down, no further samples arrive, and the
// caller is told on the main thread.

#include "Platform/AudioBackend.h"

#include <functional>
#include <memory>
#include <mutex>

class CoreAudioManager {
public:
    // Mono samples of one delivery, valid only during the call, and their rate.
    using SampleCallback = std::function<void(const AudioChunk& monoChunk)>;
    // The session ended on its own; why (serverUnavailable or noSuchDevice). Main thread.
    using EndedCallback = std::function<void(const AudioBackendError& error)>;

    explicit CoreAudioManager(std::shared_ptr<AudioBackend> backend);
    ~CoreAudioManager();

    // Starts the session on the named source (empty: the default source). The caller starts only
    // when no session runs.
    Result<void, AudioBackendError> start(const QString& deviceName, SampleCallback callback,
                                          EndedCallback onEnded = {});
    // Stops and drops the session; nothing when none runs.
    void stop();
    bool isRunning() const;
    QString currentDeviceName() const;

private:
    struct Session;
    struct State {
        std::mutex mutex;
        std::shared_ptr<Session> session;
    };
    static void streamEnded(const std::shared_ptr<State>& state, const std::shared_ptr<Session>& session,
                            const AudioBackendError& error);

    std::shared_ptr<AudioBackend> backend_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Averages the channels of interleaved float frames into one, so that a stereo source keeps its level.
void mixDownChannels(const float* interleaved, size_t frameCount, uint32_t channels, float* mono);
