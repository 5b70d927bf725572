/*
 * Allocates zeroed storage per channel for a format, and reads the length of sound files through
 * libsndfile. A new buffer has frame length 0, so whoever fills it has to set the length
 * afterwards.
 */
#include "Audio/PcmBuffer.h"

#include <sndfile.h>

std::shared_ptr<PcmBuffer> PcmBuffer::make(const AudioStreamFormat& format, uint32_t frameCapacity) {
    // The negated comparison also refuses a NaN rate.
    if (format.channels == 0 || !(format.sampleRate > 0)) {
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<PcmBuffer>(new PcmBuffer(format, frameCapacity));
}

PcmBuffer::PcmBuffer(const AudioStreamFormat& format, uint32_t capacity)
    : format_(format), frameCapacity_(capacity) {
    switch (format.sampleType) {
    case AudioSampleType::float32:
        floatChannels_.assign(format.channels, std::vector<float>(capacity, 0.0f));
        break;
    case AudioSampleType::int16:
        int16Channels_.assign(format.channels, std::vector<int16_t>(capacity, 0));
        break;
    case AudioSampleType::int32:
        int32Channels_.assign(format.channels, std::vector<int32_t>(capacity, 0));
        break;
    case AudioSampleType::float64:
        break;
    }
}

void PcmBuffer::setFrameLength(uint32_t length) {
    frameLength_ = std::min(length, frameCapacity_);
}

std::optional<std::vector<std::vector<float>>> PcmBuffer::floatSamples() const {
    if (!hasFloatData()) {
        return std::nullopt;
    }
    std::vector<std::vector<float>> channels;
    channels.reserve(floatChannels_.size());
    for (const auto& channel : floatChannels_) {
        // Copies just the frames in use; the clamp in setFrameLength keeps this end within the
        // array.
        channels.emplace_back(channel.begin(), channel.begin() + frameLength_);
    }
    return channels;
}

QString PcmBuffer::formatDescription() const {
    // Indexed by the enum's numeric value, so the order has to match AudioSampleType.
    static const char* const names[] = {"Int16", "Int32", "Float32", "Float64"};
    return QStringLiteral("<%1 ch, %2 Hz, %3, deinterleaved>")
        .arg(format_.channels)
        .arg(format_.sampleRate)
        .arg(QString::fromLatin1(names[int(format_.sampleType)]));
}

AudioStreamFormat recordingFormat() {
    return AudioStreamFormat{AudioSampleType::float32, 16000.0, 1};
}

std::optional<double> fileDuration(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (!file) {
        return std::nullopt;
    }
    // Closed before the rate is checked, so neither return leaks the handle.
    sf_close(file);
    if (info.samplerate <= 0) {
        return std::nullopt;
    }
    // Divided as doubles to keep fractions: 24000 frames at 16000 Hz last 1.5 seconds.
    return double(info.frames) / double(info.samplerate);
}
