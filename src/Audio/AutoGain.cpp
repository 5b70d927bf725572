/*
 * Finds the loud stretches of a recording from a sliding mean of squared samples, scales them by
 * the reciprocal of their loudest sample and then applies a decibel gain to the whole signal. The
 * free functions do the arithmetic. Both classes first store their input in audioData, which
 * detection and normalization read, so calling those two directly needs audioData set beforehand.
 * Data goes from energies to window positions to a per-sample mask, which picks the samples to
 * scale. The classes differ in detection: AutoGain tests each window position, AutoGainFloat jumps
 * ahead after a hit and prints timings.
 */
#include "Audio/AutoGain.h"

#include "Foundation/Logging.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace {

// The empty list is static so that the returned reference outlives the call. Without data the
// callers carry on with zero samples.
const std::vector<float>& dataOrEmpty(const std::optional<std::vector<float>>& data) {
    static const std::vector<float> empty;
    if (!data) {
        logError(QStringLiteral("Audio data is nil."));
        return empty;
    }
    return *data;
}

// Marks half a window on both sides of each position, the end being exclusive. With windowSize 4,
// count 10 and position 5, half is 2 and samples 3 to 6 become true; for position 1 the start is
// held at 0 and samples 0 to 2 are marked. A window of 0 or 1 marks nothing.
std::vector<bool> maskAround(const std::vector<size_t>& positions, size_t windowSize, size_t count) {
    std::vector<bool> mask(count, false);
    const size_t half = windowSize / 2;
    for (const size_t k : positions) {
        // Compared before subtracting, because an unsigned difference below zero would wrap to a
        // huge index.
        const size_t from = k > half ? k - half : 0;
        const size_t to = std::min(k + half, count);
        for (size_t i = from; i < to; ++i) {
            mask[i] = true;
        }
    }
    return mask;
}

float meanOf(const std::vector<float>& values) {
    return values.empty() ? 0.0f : std::accumulate(values.begin(), values.end(), 0.0f) / float(values.size());
}

// Turns decibels into an amplitude factor: 20 dB gives 10, 0 dB gives 1, -20 dB gives 0.1. Results
// are not clamped, so a positive gain can push samples beyond 1.
void applyGain(std::vector<float>& samples, float gainDb) {
    const float linear = std::pow(10.0f, gainDb / 20.0f);
    for (auto& sample : samples) {
        sample *= linear;
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return double(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                   .count()) /
           1'000'000'000.0;
}

void print(const QString& line) {
    writeToStandardOutput(line + QLatin1Char('\n'));
}

} // namespace

// Keeps a running sum of squares, so the cost does not grow with the window size. For samples 1,
// 2, 3 and a window of 2 the sum is 5, then 5 + 9 - 1 = 13, which gives 2.5 and 6.5.
std::vector<float> movingAverageEnergy(const std::vector<float>& samples, size_t windowSize) {
    const size_t n = samples.size();
    // Has to come before the size below is computed: the unsigned difference would wrap for a
    // window that is too long, and a window of 0 would divide by zero.
    if (windowSize == 0 || windowSize > n) {
        return {};
    }
    std::vector<float> energy(n - windowSize + 1);
    double sum = 0;
    for (size_t i = 0; i < windowSize; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    energy[0] = float(sum / double(windowSize));
    for (size_t k = 1; k < energy.size(); ++k) {
        sum += double(samples[k + windowSize - 1]) * samples[k + windowSize - 1] -
               double(samples[k - 1]) * samples[k - 1];
        // Rounding can leave the running sum slightly negative when silence follows loud samples,
        // so it is held at 0.
        energy[k] = float(std::max(sum, 0.0) / double(windowSize));
    }
    return energy;
}

// The loudest sample keeps its sign: voiced samples 0.2 and -0.5 give a scale of -2 and become
// -0.4 and 1. Samples outside the mask are copied unchanged.
std::vector<float> normalizeVoiced(const std::vector<float>& samples, const std::vector<bool>& voiceMask) {
    std::optional<float> loudest;
    for (size_t i = 0; i < samples.size() && i < voiceMask.size(); ++i) {
        if (voiceMask[i] && (!loudest || std::fabs(samples[i]) > std::fabs(*loudest))) {
            loudest = samples[i];
        }
    }
    // With no voiced sample, or none but zeros, there is nothing to divide by and the input comes
    // back as it was.
    if (!loudest || *loudest == 0.0f) {
        return samples;
    }
    const float scale = 1.0f / *loudest;
    std::vector<float> result = samples;
    for (size_t i = 0; i < result.size() && i < voiceMask.size(); ++i) {
        if (voiceMask[i]) {
            result[i] *= scale;
        }
    }
    return result;
}

// AutoGain

std::vector<float> AutoGain::movingAverageEnergy(size_t windowSize) const {
    // The leading colons are needed, since the plain name would find this method instead of the
    // free function.
    return ::movingAverageEnergy(dataOrEmpty(audioData), windowSize);
}

// The limit is relative to the recording's own mean energy. Energies 1, 1 and 10 have a mean of 4,
// so a threshold of 0.5 sets the limit to 2 and position 2 alone is voice.
std::vector<bool> AutoGain::detectVoiceActivity(size_t windowSize, float threshold) const {
    const auto& samples = dataOrEmpty(audioData);
    const auto energy = movingAverageEnergy(windowSize);
    const float limit = threshold * meanOf(energy);
    std::vector<size_t> positions;
    for (size_t k = 0; k < energy.size(); ++k) {
        // Strictly above, so that a recording of zeros, whose limit is 0, has no voice.
        if (energy[k] > limit) {
            positions.push_back(k);
        }
    }
    return maskAround(positions, windowSize, samples.size());
}

std::vector<float> AutoGain::normalize(const std::vector<bool>& voiceMask) const {
    return normalizeVoiced(dataOrEmpty(audioData), voiceMask);
}

PcmBufferPtr AutoGain::process(const PcmBuffer& buffer, float gain, size_t windowSize, float threshold) {
    sampleRate = float(buffer.format().sampleRate);
    const auto channels = buffer.floatSamples();
    if (!channels || channels->empty()) {
        logError(QStringLiteral("Error creating AVAudioPCMBuffer."));
        return nullptr;
    }
    // Must be stored before the next line, as detection and normalization both read this field.
    audioData = channels->front();
    auto samples = normalize(detectVoiceActivity(windowSize, threshold));
    applyGain(samples, gain);
    auto output = PcmBuffer::make(AudioStreamFormat{AudioSampleType::float32, double(sampleRate), 1},
                                  uint32_t(samples.size()));
    if (!output) {
        logError(QStringLiteral("Error creating AVAudioPCMBuffer."));
        return nullptr;
    }
    std::copy(samples.begin(), samples.end(), output->floatChannel(0));
    // A new buffer has frame length 0, so without this its readers would see no samples.
    output->setFrameLength(uint32_t(samples.size()));
    return output;
}

// AutoGainFloat

std::vector<float> AutoGainFloat::movingAverageEnergy(size_t windowSize) const {
    return ::movingAverageEnergy(dataOrEmpty(audioData), windowSize);
}

std::vector<bool> AutoGainFloat::detectVoiceActivity(size_t windowSize, float threshold) {
    const auto& samples = dataOrEmpty(audioData);
    auto start = std::chrono::steady_clock::now();
    const auto energy = movingAverageEnergy(windowSize);
    const double t1 = secondsSince(start);
    start = std::chrono::steady_clock::now();
    const float limit = threshold * meanOf(energy);
    const double t2 = secondsSince(start);
    start = std::chrono::steady_clock::now();
    std::vector<size_t> positions;
    // At least 1, because a window of 1 halves to 0 and the loop would then stay on the same
    // position forever. Positions jumped over are not tested, so the mask can differ from
    // AutoGain's.
    const size_t skip = std::max<size_t>(windowSize / 2, 1);
    for (size_t k = 0; k < energy.size();) {
        if (energy[k] > limit) {
            positions.push_back(k);
            k += skip;
        } else {
            ++k;
        }
    }
    const double t3 = secondsSince(start);
    start = std::chrono::steady_clock::now();
    auto mask = maskAround(positions, windowSize, samples.size());
    const double t4 = secondsSince(start);
    // Printed after the last measurement, so output does not count towards t1 to t4; the vad time
    // taken in process does include it.
    print(QStringLiteral("t1 time: ") + QString::number(t1));
    print(QStringLiteral("t2 time: ") + QString::number(t2));
    print(QStringLiteral("t3 time: ") + QString::number(t3));
    print(QStringLiteral("t4 time: ") + QString::number(t4));
    return mask;
}

std::vector<float> AutoGainFloat::normalize(const std::vector<bool>& voiceMask) const {
    return normalizeVoiced(dataOrEmpty(audioData), voiceMask);
}

std::vector<float> AutoGainFloat::process(const std::vector<float>& samples, float gain, float windowMs,
                                          float threshold) {
    audioData = samples;
    const double window = double(windowMs) / 1000.0 * double(sampleRate);
    // Converting a negative, infinite or NaN value to size_t is undefined, so these become 0. A
    // window of 0 yields no energies and an all-false mask, which leaves just the gain to act. The
    // defaults of 50 ms and 16000 Hz give 800 samples.
    const size_t windowSize = std::isfinite(window) && window > 0 ? size_t(window) : 0;
    auto start = std::chrono::steady_clock::now();
    const auto mask = detectVoiceActivity(windowSize, threshold);
    const double vadTime = secondsSince(start);
    print(QStringLiteral("vad framesize: ") + QString::number(windowSize));
    print(QStringLiteral("vadMask length: ") + QString::number(mask.size()));
    print(QStringLiteral("audioData length: ") + QString::number(samples.size()));
    start = std::chrono::steady_clock::now();
    auto result = normalize(mask);
    const double normTime = secondsSince(start);
    start = std::chrono::steady_clock::now();
    applyGain(result, gain);
    const double adjTime = secondsSince(start);
    print(QStringLiteral("vad time: ") + QString::number(vadTime));
    print(QStringLiteral("norm time: ") + QString::number(normTime));
    print(QStringLiteral("adj time: ") + QString::number(adjTime));
    return result;
}
