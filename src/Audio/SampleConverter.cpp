/*
 * Turns captured PCM into mono float samples at 16,000 Hz. SampleConverter::make checks the
 * format, and start creates a soxr resampler unless the input already has that rate, so a null
 * resampler_ means that samples pass through unchanged. convert (one buffer per channel) and
 * convertInterleaved (raw frames) both mix down into mono_ and then append through resample. The
 * resampler carries state between calls: buffers must arrive in stream order, with flush last. No
 * lock guards mono_ or resampler_, so two threads must not use one converter at once.
 */
#include "Audio/SampleConverter.h"

#include "Audio/ConversionQuality.h"

#include <cmath>
#include <cstring>
#include <soxr.h>

namespace {

template <typename T> float toFloat(T value);
template <> float toFloat(int16_t value) {
    // Maps the 16-bit range to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives 0.5.
    return float(value) / 32768.0f;
}
template <> float toFloat(int32_t value) {
    // The range is -1.0 to 1.0 inclusive, because the largest input, 2147483647, rounds up to
    // exactly 1.0 when narrowed to float.
    return float(double(value) / 2147483648.0);
}
template <> float toFloat(float value) {
    return value;
}

// Averages the channels of each interleaved frame into `mono`.
template <typename T> void mixDown(const T* frames, size_t frameCount, uint32_t channels, float* mono) {
    if (channels == 1) {
        for (size_t i = 0; i < frameCount; ++i) {
            mono[i] = toFloat(frames[i]);
        }
        return;
    }
    // Averaging rather than summing keeps full-scale input in range: stereo samples 1.0 and 0.5
    // give 0.75, not 1.5. The channel count must not be zero, which make ensures.
    const float scale = 1.0f / float(channels);
    for (size_t i = 0; i < frameCount; ++i) {
        float sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            sum += toFloat(frames[i * channels + c]);
        }
        mono[i] = sum * scale;
    }
}

// Frame i of channel c is element i * channels + c, so with two channels frame 3 of channel 1 is
// element 7. The caller supplies one pointer per channel, each with room for frameCount samples.
// The index is computed as size_t because the product of two 32-bit counts could wrap.
template <typename T>
void deinterleave(const T* frames, uint32_t frameCount, uint32_t channels, T* const* out) {
    for (uint32_t i = 0; i < frameCount; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            out[c][i] = frames[size_t(i) * channels + c];
        }
    }
}

} // namespace

PcmBufferPtr bufferFromChunk(const AudioChunk& chunk) {
    const uint32_t bytesPerFrame = chunk.format.bytesPerFrame();
    // A zero frame size must be refused before the division below. 64-bit float is refused here
    // too, so that case in the switch only keeps the switch complete.
    if (chunk.format.sampleType == AudioSampleType::float64 || bytesPerFrame == 0 || !chunk.data) {
        return nullptr;
    }
    const size_t frames = chunk.byteCount / bytesPerFrame;
    // PcmBuffer counts frames in 32 bits; a larger chunk is refused because the cast would
    // silently shorten it.
    if (frames > UINT32_MAX) {
        return nullptr;
    }
    auto buffer = PcmBuffer::make(chunk.format, uint32_t(frames));
    if (!buffer) {
        return nullptr;
    }
    const uint32_t channels = chunk.format.channels;
    switch (chunk.format.sampleType) {
    case AudioSampleType::int16: {
        std::vector<int16_t*> out(channels);
        for (uint32_t c = 0; c < channels; ++c)
            out[c] = buffer->int16Channel(c);
        deinterleave(static_cast<const int16_t*>(chunk.data), uint32_t(frames), channels, out.data());
        break;
    }
    case AudioSampleType::int32: {
        std::vector<int32_t*> out(channels);
        for (uint32_t c = 0; c < channels; ++c)
            out[c] = buffer->int32Channel(c);
        deinterleave(static_cast<const int32_t*>(chunk.data), uint32_t(frames), channels, out.data());
        break;
    }
    case AudioSampleType::float32: {
        std::vector<float*> out(channels);
        for (uint32_t c = 0; c < channels; ++c)
            out[c] = buffer->floatChannel(c);
        deinterleave(static_cast<const float*>(chunk.data), uint32_t(frames), channels, out.data());
        break;
    }
    case AudioSampleType::float64:
        return nullptr;
    }
    // make receives the frame count as the capacity; the length in use is set separately, once the
    // samples are in place.
    buffer->setFrameLength(uint32_t(frames));
    return buffer;
}

std::unique_ptr<SampleConverter> SampleConverter::make(const AudioStreamFormat& inputFormat) {
    // Later code divides by the channel count and the sample rate, so neither may be zero.
    // Checking here once lets the conversion methods go without these tests.
    if (inputFormat.channels == 0 || !std::isfinite(inputFormat.sampleRate) ||
        !(inputFormat.sampleRate > 0) || inputFormat.sampleType == AudioSampleType::float64) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SampleConverter> converter(new SampleConverter(inputFormat));
    // On failure the converter is destroyed here, and its destructor frees a resampler that start
    // may have left behind.
    if (!converter->start()) {
        return nullptr;
    }
    return converter;
}

SampleConverter::SampleConverter(const AudioStreamFormat& inputFormat) : inputFormat_(inputFormat) {}

SampleConverter::~SampleConverter() {
    if (resampler_) {
        soxr_delete(resampler_);
    }
}

bool SampleConverter::start() {
    // The comparison is exact: a rate of 16000.5 still goes through the resampler. Returning with
    // resampler_ null selects the plain copy in resample and makes flush do nothing.
    if (inputFormat_.sampleRate == 16000.0) {
        return true;
    }
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality =
        soxr_quality_spec(ConversionQuality::soxrRecipe, ConversionQuality::soxrFlags);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(ConversionQuality::soxrThreads);
    // One channel is enough because the mix to mono comes first, so the resampling cost does not
    // grow with the channel count.
    resampler_ = soxr_create(inputFormat_.sampleRate, 16000.0, 1, &error, &io, &quality, &runtime);
    return resampler_ && !error;
}

void SampleConverter::resample(const float* mono, size_t frames, std::vector<float>& output) {
    if (frames == 0) {
        return;
    }
    if (!resampler_) {
        output.insert(output.end(), mono, mono + frames);
        return;
    }
    // The resampler takes input only while it has room for output, so it is called until every
    // frame has gone in and it has nothing more to give.
    const size_t room = size_t(double(frames) * 16000.0 / inputFormat_.sampleRate) + 64;
    size_t consumed = 0;
    for (;;) {
        const size_t start = output.size();
        // The vector grows by a whole block so that soxr can write straight into it, and is then
        // cut back to what was produced. For 480 frames at 48,000 Hz the block is 160 + 64 = 224
        // samples. Samples already in `output` stay untouched.
        output.resize(start + room);
        size_t used = 0;
        size_t produced = 0;
        soxr_process(resampler_, mono + consumed, frames - consumed, &used, output.data() + start, room,
                     &produced);
        output.resize(start + produced);
        consumed += used;
        const bool allFramesIn = consumed >= frames;
        // A completely filled block may mean that more output waits, so the loop goes on even when
        // all input is in. The second condition ends it when a call neither takes nor gives
        // anything, which would otherwise repeat forever.
        if ((allFramesIn && produced < room) || (used == 0 && produced == 0)) {
            return;
        }
    }
}

// The buffer must have the converter's input format: channel count and sample type are read from
// inputFormat_, not from the buffer.
PcmBufferPtr SampleConverter::convert(const PcmBuffer& input) {
    const double capacityValue = double(input.frameLength()) * 16000.0 / inputFormat_.sampleRate;
    // Input slower than 16,000 Hz grows, so a valid 32-bit length can exceed 32 bits afterwards;
    // at 8,000 Hz the count doubles. The check comes before the cast, which would be undefined for
    // a value out of range.
    if (!std::isfinite(capacityValue) || capacityValue < 0 || capacityValue > double(UINT32_MAX)) {
        return nullptr;
    }
    // The fraction is dropped: 1024 frames at 48,000 Hz give 341.33, so 341.
    const auto capacity = uint32_t(capacityValue);
    const uint32_t frames = input.frameLength();
    const uint32_t channels = inputFormat_.channels;
    // Must start at zero, because each channel adds its share to what the channels before it left.
    // convertInterleaved only resizes mono_, since mixDown overwrites every element.
    mono_.assign(frames, 0.0f);
    const float scale = 1.0f / float(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            float value = 0;
            switch (inputFormat_.sampleType) {
            case AudioSampleType::float32:
                value = input.floatChannel(c)[i];
                break;
            case AudioSampleType::int16:
                value = toFloat(input.int16Channel(c)[i]);
                break;
            case AudioSampleType::int32:
                value = toFloat(input.int32Channel(c)[i]);
                break;
            case AudioSampleType::float64:
                break;
            }
            mono_[i] += value * scale;
        }
    }
    std::vector<float> samples;
    samples.reserve(capacity);
    resample(mono_.data(), frames, samples);
    // The resampler's output for one buffer can be a frame more than the nominal capacity.
    auto output = PcmBuffer::make(recordingFormat(), uint32_t(std::max<size_t>(capacity, samples.size())));
    if (!output) {
        return nullptr;
    }
    // The capacity is at least samples.size(), so the copy fits. An empty result is still returned
    // as a buffer, with length 0, and differs from the null that reports failure.
    std::copy(samples.begin(), samples.end(), output->floatChannel(0));
    output->setFrameLength(uint32_t(samples.size()));
    return output;
}

void SampleConverter::convertInterleaved(const void* frames, size_t frameCount, std::vector<float>& output) {
    mono_.resize(frameCount);
    switch (inputFormat_.sampleType) {
    case AudioSampleType::int16:
        mixDown(static_cast<const int16_t*>(frames), frameCount, inputFormat_.channels, mono_.data());
        break;
    case AudioSampleType::int32:
        mixDown(static_cast<const int32_t*>(frames), frameCount, inputFormat_.channels, mono_.data());
        break;
    case AudioSampleType::float32:
        mixDown(static_cast<const float*>(frames), frameCount, inputFormat_.channels, mono_.data());
        break;
    case AudioSampleType::float64:
        return;
    }
    resample(mono_.data(), frameCount, output);
}

void SampleConverter::flush(std::vector<float>& output) {
    if (!resampler_) {
        return;
    }
    // A null input pointer tells soxr that the input has ended, so no more audio of this stream
    // may follow. The tail is drawn in blocks of up to 4096 samples until a call gives none.
    for (;;) {
        const size_t start = output.size();
        output.resize(start + 4096);
        size_t produced = 0;
        soxr_process(resampler_, nullptr, 0, nullptr, output.data() + start, 4096, &produced);
        output.resize(start + produced);
        if (produced == 0) {
            return;
        }
    }
}
