#pragma once

// The sound server through libpulse's threaded main loop. One connection per backend, made on a
// worker as the backend is made (so that its first use, often on the main thread right after
// start-up, finds it ready) and made again when the server went away.

#include "Platform/AudioBackend.h"

#include <memory>
#include <mutex>
#include <thread>

struct pa_threaded_mainloop;
struct pa_context;

class PulseAudioBackend final : public AudioBackend {
public:
    // `server` is a server address as libpulse takes it; empty: the session's server.
    explicit PulseAudioBackend(QString server = {});
    ~PulseAudioBackend() override;

    std::optional<AudioBackendError> recordingRefusal() override;
    Result<std::vector<AudioSourceInfo>, AudioBackendError> inputSources() override;
    std::optional<QString> defaultSourceName() override;
    std::optional<QString> defaultSinkName() override;
    std::optional<QString> defaultSinkMonitorName() override;
    Result<std::unique_ptr<RecordStream>, AudioBackendError>
    openRecordStream(const QString& sourceName, const RecordStreamRequest& request,
                     RecordCallbacks callbacks) override;
    Result<float, AudioBackendError> sourceVolume(const QString& sourceName) override;
    Result<void, AudioBackendError> setSourceVolume(const QString& sourceName, float volume) override;
    Result<float, AudioBackendError> sinkVolume(const QString& sinkName) override;
    Result<void, AudioBackendError> setSinkVolume(const QString& sinkName, float volume) override;
    Result<bool, AudioBackendError> sinkMuted(const QString& sinkName) override;
    Result<void, AudioBackendError> setSinkMuted(const QString& sinkName, bool muted) override;

    class Connection;

private:
    // The live connection, connecting first when there is none; none when the server is absent.
    std::shared_ptr<Connection> connection();

    QString server_;
    std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
    AudioBackendError refusal_; // why the last connection attempt failed
    std::jthread firstConnection_; // joined before the members above go
};
