#pragma once

// A buffer of audio frames with one sample array per channel (deinterleaved). Only the storage of
// the format's sample type exists: float buffers have float channels, 16-bit and 32-bit integer
// buffers integer channels, and 64-bit float buffers none at all.

#include "Platform/AudioBackend.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PcmBuffer {
public:
    // None when the format has no channels or no rate.
    static std::shared_ptr<PcmBuffer> make(const AudioStreamFormat& format, uint32_t frameCapacity);

    const AudioStreamFormat& format() const { return format_; }
    uint32_t frameCapacity() const { return frameCapacity_; }
    uint32_t frameLength() const { return frameLength_; }
    // Clamped to the capacity.
    void setFrameLength(uint32_t length);
    // Distance between two samples of one channel (always 1: the channels are separate arrays).
    uint32_t stride() const { return 1; }

    bool hasFloatData() const { return !floatChannels_.empty(); }
    bool hasInt16Data() const { return !int16Channels_.empty(); }
    bool hasInt32Data() const { return !int32Channels_.empty(); }
    float* floatChannel(uint32_t channel) {
        return channel < floatChannels_.size() ? floatChannels_[channel].data() : nullptr;
    }
    const float* floatChannel(uint32_t channel) const {
        return channel < floatChannels_.size() ? floatChannels_[channel].data() : nullptr;
    }
    int16_t* int16Channel(uint32_t channel) {
        return channel < int16Channels_.size() ? int16Channels_[channel].data() : nullptr;
    }
    int32_t* int32Channel(uint32_t channel) {
        return channel < int32Channels_.size() ? int32Channels_[channel].data() : nullptr;
    }
    const int16_t* int16Channel(uint32_t channel) const {
        return channel < int16Channels_.size() ? int16Channels_[channel].data() : nullptr;
    }
    const int32_t* int32Channel(uint32_t channel) const {
        return channel < int32Channels_.size() ? int32Channels_[channel].data() : nullptr;
    }

    // One list per channel of frameLength samples; none without float storage.
    std::optional<std::vector<std::vector<float>>> floatSamples() const;

    QString formatDescription() const;

private:
    PcmBuffer(const AudioStreamFormat& format, uint32_t capacity);

    AudioStreamFormat format_;
    uint32_t frameCapacity_ = 0;
    uint32_t frameLength_ = 0;
    std::vector<std::vector<float>> floatChannels_;
    std::vector<std::vector<int16_t>> int16Channels_;
    std::vector<std::vector<int32_t>> int32Channels_;
};

using PcmBufferPtr = std::shared_ptr<PcmBuffer>;

// The recording format: 32-bit float, 16,000 Hz, one channel.
AudioStreamFormat recordingFormat();

// Length in frames divided by the file's own sample rate; none when the file cannot be opened.
std::optional<double> fileDuration(const QString& path);
