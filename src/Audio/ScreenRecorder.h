#pragma once

// Records what the computer plays (the monitor of the default output) for one dictation, as
// 16,000 Hz mono float buffers handed to the caller's handler on the sound server's thread.
// Nothing it does fails to the caller: without a reachable server or an output to monitor it
// logs the reason and the recording goes on with the microphone alone.

#include "Audio/CaptureEngine.h"

#include <atomic>
#include <memory>

class ScreenRecorder {
public:
    explicit ScreenRecorder(std::shared_ptr<AudioBackend> backend);

    bool isRunning() const { return isRunning_; }
    // Whether system audio can be recorded at all (the server answers).
    bool canRecord();
    void start(CaptureEngine::PcmBufferHandler handler);
    void stop();

    // The stream configuration: the default output's monitor, 16,000 Hz, one channel.
    CaptureConfiguration streamConfiguration() const;
    // The default output's monitor found by the last refresh; empty when there is none.
    const QString& selectedMonitor() const { return selectedMonitor_; }
    void refreshAvailableContent();

private:
    void startCapture(CaptureEngine::PcmBufferHandler handler);

    std::shared_ptr<AudioBackend> backend_;
    std::atomic<bool> isRunning_ = false;
    QString selectedMonitor_;
    CaptureEngine captureEngine_;
};
