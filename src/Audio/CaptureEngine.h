#pragma once

// Runs one system-audio stream: the monitor of the default output, delivered in the configured
// rate and channel count. Each delivery reaches the handler as a new float buffer on the sound
// server's thread, in order. Failures are logged, never reported to the caller.

#include "Audio/PcmBuffer.h"
#include "Platform/AudioBackend.h"

#include <functional>
#include <memory>
#include <mutex>

struct CaptureConfiguration {
    QString sourceName; // the monitor to record
    double sampleRate = 16000;
    uint32_t channels = 1;
};

class CaptureEngine {
public:
    using PcmBufferHandler = std::function<void(const PcmBufferPtr&)>;

    explicit CaptureEngine(std::shared_ptr<AudioBackend> backend);
    ~CaptureEngine();

    // False when the stream could not be opened (logged).
    bool startCapture(const CaptureConfiguration& configuration, PcmBufferHandler handler);
    void stopCapture();
    // Reopens a running stream with the new configuration; the old one keeps running on failure.
    void update(const CaptureConfiguration& configuration);

private:
    std::shared_ptr<AudioBackend> backend_;
    std::mutex mutex_;
    std::unique_ptr<RecordStream> stream_;
    std::shared_ptr<PcmBufferHandler> handler_;
};
