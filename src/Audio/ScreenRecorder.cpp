/*
 * Checks permission, looks up the monitor to record and then runs captureEngine_ on it. start
 * gives no result: a failed check is logged and leaves isRunning_ as it was, so callers learn the
 * outcome from isRunning.
 */
#include "Audio/ScreenRecorder.h"

#include "Foundation/Logging.h"

// backend_ is declared before captureEngine_ and so is copied before the parameter is moved from;
// swapping the two members would leave backend_ null.
ScreenRecorder::ScreenRecorder(std::shared_ptr<AudioBackend> backend)
    : backend_(backend), captureEngine_(std::move(backend)) {}

bool ScreenRecorder::canRecord() {
    return backend_->recordingAllowed();
}

void ScreenRecorder::refreshAvailableContent() {
    const auto monitor = backend_->defaultSinkMonitorName();
    if (!monitor) {
        Logging::error({"Failed to get the shareable content: no output to monitor"});
        return;
    }
    selectedMonitor_ = *monitor;
}

void ScreenRecorder::start(CaptureEngine::PcmBufferHandler handler) {
    if (!canRecord()) {
        logError(QStringLiteral("Permission to record has not been granted"));
        return;
    }
    refreshAvailableContent();
    if (selectedMonitor_.isEmpty()) {
        logError(QStringLiteral("Could not find a display to record"));
        return;
    }
    startCapture(std::move(handler));
}

void ScreenRecorder::startCapture(CaptureEngine::PcmBufferHandler handler) {
    // A second start during a capture is ignored, and the first handler stays in use.
    if (isRunning_) {
        return;
    }
    isRunning_ = captureEngine_.startCapture(streamConfiguration(), std::move(handler));
}

void ScreenRecorder::stop() {
    if (!isRunning_) {
        return;
    }
    captureEngine_.stopCapture();
    isRunning_ = false;
}

CaptureConfiguration ScreenRecorder::streamConfiguration() const {
    return CaptureConfiguration{selectedMonitor_, 16000.0, 1};
}
