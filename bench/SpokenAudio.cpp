/*
 * Fills a buffer of the requested length by repeating one padded phrase and cutting the last copy
 * short.
 */
#include "SpokenAudio.h"

#include "support/SpeechSamples.h"

#include <QString>

std::vector<float> spokenAudio(double seconds) {
    auto speech = SpeechSamples::spoken(
        QStringLiteral("Dictation turns what you say into text in whatever application has the focus."));
    if (speech.empty()) {
        speech = SpeechSamples::tone(4.0, 220.0, 0.3f);
    }
    const std::vector<float> phrase = SpeechSamples::padded(speech, 0.5, 1.0);
    std::vector<float> samples;
    // Counted at 16,000 samples a second, so 60 s asks for 960,000 samples.
    const auto total = size_t(seconds * 16000.0);
    while (samples.size() < total) {
        samples.insert(samples.end(), phrase.begin(), phrase.end());
    }
    samples.resize(total);
    return samples;
}
