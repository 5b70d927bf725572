#pragma once

// The sound server: input sources, record streams, and the volume and mute of sources and sinks.
// Devices are keyed by their server name. Record callbacks arrive on the backend's own thread;
// every other call may be made from any thread and blocks until the server has answered.
// A device that is missing or fails gives an error result; nothing here ends the process.

#include "Foundation/Result.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class AudioSampleType { int16, int32, float32, float64 };

struct AudioStreamFormat {
    AudioSampleType sampleType = AudioSampleType::float32;
    double sampleRate = 0;
    uint32_t channels = 0;

    uint32_t bytesPerFrame() const;
    friend bool operator==(const AudioStreamFormat&, const AudioStreamFormat&) = default;
};

// One input source (monitors of outputs are not inputs and are never listed).
struct AudioSourceInfo {
    QString name;        // the server's key, stable while the device exists
    QString description; // what the user sees
    uint32_t index = 0;
    AudioStreamFormat format;
};

struct AudioBackendError {
    enum class Kind { serverUnavailable, noSuchDevice, streamFailed, unsupportedProperty, operationFailed };
    Kind kind = Kind::operationFailed;
    QString description;
};

// What a record stream asks of the server. A field left empty takes the source's own value.
struct RecordStreamRequest {
    std::optional<AudioSampleType> sampleType;
    std::optional<double> sampleRate;
    std::optional<uint32_t> channels;
};

// Interleaved frames in `format`, valid only during the call.
struct AudioChunk {
    AudioStreamFormat format;
    const void* data = nullptr;
    size_t byteCount = 0;
    uint32_t frameCount() const {
        return format.bytesPerFrame() ? uint32_t(byteCount / format.bytesPerFrame()) : 0;
    }
};

class RecordStream {
public:
    virtual ~RecordStream() = default;
    // The format the server delivers (known once the stream has started).
    virtual AudioStreamFormat format() const = 0;
    // Stops delivery; no callback runs after it returns. Safe to call twice.
    virtual void stop() = 0;
};

struct RecordCallbacks {
    std::function<void(const AudioChunk&)> onChunk;
    // The stream ended on its own; called once, on the backend thread. The error's kind is
    // serverUnavailable when the sound server went away, noSuchDevice when the device did.
    std::function<void(const AudioBackendError&)> onFailure;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Why the application may not record right now: serverUnavailable when no sound server
    // answers, another kind when the server refuses us; none when recording is allowed.
    virtual std::optional<AudioBackendError> recordingRefusal() = 0;
    bool recordingAllowed() { return !recordingRefusal(); }

    virtual Result<std::vector<AudioSourceInfo>, AudioBackendError> inputSources() = 0;
    virtual std::optional<QString> defaultSourceName() = 0;
    virtual std::optional<QString> defaultSinkName() = 0;
    // The monitor source of the default sink: what the computer plays.
    virtual std::optional<QString> defaultSinkMonitorName() = 0;

    virtual Result<std::unique_ptr<RecordStream>, AudioBackendError>
    openRecordStream(const QString& sourceName, const RecordStreamRequest& request,
                     RecordCallbacks callbacks) = 0;

    // Volumes are linear 0.0 to 1.0 (the mean over channels when read).
    virtual Result<float, AudioBackendError> sourceVolume(const QString& sourceName) = 0;
    virtual Result<void, AudioBackendError> setSourceVolume(const QString& sourceName, float volume) = 0;
    virtual Result<float, AudioBackendError> sinkVolume(const QString& sinkName) = 0;
    virtual Result<void, AudioBackendError> setSinkVolume(const QString& sinkName, float volume) = 0;
    virtual Result<bool, AudioBackendError> sinkMuted(const QString& sinkName) = 0;
    virtual Result<void, AudioBackendError> setSinkMuted(const QString& sinkName, bool muted) = 0;
};
