#pragma once

// Audio for speech tests: sentences spoken by espeak-ng (resampled to 16 kHz mono with sox),
// silence and tones, as float samples.

#include <QString>
#include <vector>

namespace SpeechSamples {

// The sentence spoken in a US English voice; empty when espeak-ng or sox is missing or fails.
std::vector<float> spoken(const QString& text);

std::vector<float> silence(double seconds);
std::vector<float> tone(double seconds, double frequency, float amplitude = 0.5f);

// `before` seconds of silence, the samples, then `after` seconds of silence.
std::vector<float> padded(const std::vector<float>& samples, double before, double after);

} // namespace SpeechSamples
