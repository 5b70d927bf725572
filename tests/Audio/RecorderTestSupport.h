/*
 * Reads sound files into flat float vectors, builds sine tones and measures pitch and level. The
 * two measuring functions see only a flat run of samples, so the frequency estimate is right for
 * single-channel data alone.
 */
#pragma once

// Shared pieces of the recorder tests: reading back output.wav and making tones.

#include <QString>
#include <cmath>
#include <sndfile.h>
#include <vector>

// Returns an empty vector and leaves sampleRate untouched when the file can't be opened. Channels
// aren't mixed: a file with several comes back interleaved.
inline std::vector<float> readMonoWav(const QString& path, int* sampleRate = nullptr) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_READ, &info);
    if (!file) {
        return {};
    }
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (sampleRate) {
        *sampleRate = info.samplerate;
    }
    return samples;
}

// startFrame shifts the phase, so a second chunk made with the first one's length continues the
// wave without a jump.
inline std::vector<float> interleavedTone(size_t frames, double rate, unsigned channels, double frequency,
                                          double amplitude, size_t startFrame = 0) {
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto value = float(amplitude * std::sin(2 * M_PI * frequency * double(startFrame + i) / rate));
        for (unsigned c = 0; c < channels; ++c) {
            samples[i * channels + c] = value;
        }
    }
    return samples;
}

// Frequency from the zero crossings, amplitude as the largest absolute value.
inline double estimatedFrequency(const std::vector<float>& samples, double rate) {
    size_t crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // A sine changes sign twice per cycle, so one second of 440 Hz gives about 880 crossings,
        // halved below.
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    }
    return samples.empty() ? 0 : double(crossings) / 2.0 / (double(samples.size()) / rate);
}

inline float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (const float value : samples) {
        peak = std::max(peak, std::fabs(value));
    }
    return peak;
}
