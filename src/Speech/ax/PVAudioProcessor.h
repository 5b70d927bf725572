#pragma once

// The audio source of the on-device streaming engine, over the recorder: samples come from the
// recorder's float data of one stream, energies are measured per buffer of that stream, and live
// buffers of the stream are passed on to the engine's callback. It captures nothing itself.

#include "Audio/EnergyChunk.h"
#include "Audio/Recorder.h"
#include "Speech/ax/AxAudioProcessing.h"

#include <QPointer>
#include <memory>
#include <mutex>
#include <vector>

struct AudioEnergyEntry {
    float rel = 0;
    float avg = 0;
    float max = 0;
    float min = 0;
};

class PVAudioProcessor : public AxAudioProcessing, public std::enable_shared_from_this<PVAudioProcessor> {
public:
    static constexpr int energyReferenceWindow = 20;
    static constexpr size_t recentEnergyCount = 300;

    // Create with std::make_shared: the recorder's callback holds the processor.
    PVAudioProcessor(Recorder* recorder, StreamType streamType);

    StreamType streamType() const { return streamType_; }
    std::vector<AudioEnergyEntry> streamEnergy() const;
    std::vector<float> recentAverageEnergy() const;
    std::vector<float> mRelativeEnergy() const;
    std::vector<float> sRelativeEnergy() const;

    std::vector<float> recordedSamples() const override;
    void discardSamples(int keeping) override;
    std::vector<float> recentRelativeEnergy() const override;
    qint64 relativeEnergyWindow() const override;
    void setRelativeEnergyWindow(qint64 window) override;
    // Returns before the recorder's callback is in place.
    Result<void, AxError> startLiveCapture(const std::optional<QString>& deviceID,
                                           BufferCallback callback) override;
    void pauseCapture() override;
    // Returns at once; the recorder stops on the main thread.
    void stopCapture() override;

    void handleBuffer(const std::vector<float>& samples);
    AudioEnergyEntry measureEnergy(const std::vector<float>& samples) const;

    const qint64 maxBufferLength = qint64(AxAudio::sampleRate) * AxAudio::windowSeconds;
    const qint64 minBufferLength = qint64(double(AxAudio::sampleRate) * 0.1);

private:
    const std::vector<AudioEnergyEntry>& streamEnergyLocked() const;
    AudioEnergyEntry measureEnergyLocked(const std::vector<float>& samples) const;

    QPointer<Recorder> recorder_;
    StreamType streamType_;
    mutable std::mutex mutex_; // guards the energy lists, the window and the callback
    qint64 relativeEnergyWindow_ = 20;
    std::vector<AudioEnergyEntry> mAudioEnergy_;
    qint64 mRelativeEnergyWindow_ = 20;
    std::vector<AudioEnergyEntry> sAudioEnergy_;
    qint64 sRelativeEnergyWindow_ = 20;
    BufferCallback audioBufferCallback_;
};
