#pragma once

// The audio source the engine and its stream transcribers listen to: every sample captured since
// live capture started, the relative energy of the latest buffers (one value per buffer, 0 for
// the quietest recent buffer up to 1 for speech well above it), and live capture with a callback
// per buffer. Implementations are called from several threads.

#include "Foundation/Result.h"
#include "Speech/ax/AxTypes.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class AxAudioProcessing {
public:
    using BufferCallback = std::function<void(const std::vector<float>& samples)>;

    virtual ~AxAudioProcessing() = default;

    // Whether recording is allowed. The desktop asks no permission of its own.
    virtual bool requestRecordPermission() { return true; }

    virtual std::vector<float> recordedSamples() const = 0;
    virtual void discardSamples(int keeping) = 0;
    virtual std::vector<float> recentRelativeEnergy() const = 0;
    virtual qint64 relativeEnergyWindow() const = 0;
    virtual void setRelativeEnergyWindow(qint64 window) = 0;
    virtual Result<void, AxError> startLiveCapture(const std::optional<QString>& deviceID,
                                                   BufferCallback callback) = 0;
    virtual void pauseCapture() = 0;
    virtual void stopCapture() = 0;
};
