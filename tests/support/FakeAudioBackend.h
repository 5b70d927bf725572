#pragma once

// Sound-server double: a configurable set of sources and sinks, record streams that deliver what
// the test feeds them, and every call recorded. Each kind of failure can be switched on.

#include "Platform/AudioBackend.h"

#include <map>
#include <mutex>
#include <vector>

class FakeAudioBackend final : public AudioBackend {
public:
    struct Sink {
        QString name;
        float volume = 1.0f;
        bool muted = false;
    };

    FakeAudioBackend();

    // Test setup.
    // Refused: the server answers but does not let us record.
    void setRecordingAllowed(bool allowed);
    // Stopped: every open stream ends as the server goes, and nothing answers until it is back.
    void setServerRunning(bool running);
    void setSources(std::vector<AudioSourceInfo> sources, std::optional<QString> defaultSource);
    void setSinks(std::vector<Sink> sinks, std::optional<QString> defaultSink);
    // The next stream opened fails with this error.
    void failNextStream(std::optional<AudioBackendError> error);
    void failVolumeWrites(bool fail);

    // Delivers interleaved frames to every open stream on `sourceName`, on the calling thread.
    void deliver(const QString& sourceName, const AudioChunk& chunk);
    // The same for 16 kHz mono float samples.
    void deliverSamples(const QString& sourceName, const std::vector<float>& samples);
    // Ends every open stream on `sourceName` as if the device went away.
    void endStreams(const QString& sourceName);

    // What was asked.
    struct OpenedStream {
        QString sourceName;
        RecordStreamRequest request;
    };
    std::vector<OpenedStream> openedStreams() const;
    int openStreamCount() const;
    std::optional<Sink> sink(const QString& name) const;
    std::optional<float> sourceVolumeOf(const QString& name) const;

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

    struct StreamState;

private:
    mutable std::recursive_mutex mutex_;
    bool recordingAllowed_ = true;
    bool serverRunning_ = true;
    bool hasSource(const QString& sourceName) const;

    std::vector<AudioSourceInfo> sources_;
    std::optional<QString> defaultSource_;
    std::vector<Sink> sinks_;
    std::optional<QString> defaultSink_;
    std::map<QString, float> sourceVolumes_;
    std::optional<AudioBackendError> nextStreamError_;
    bool failVolumeWrites_ = false;
    std::vector<OpenedStream> opened_;
    std::vector<std::shared_ptr<StreamState>> streams_;
};
