// Cost of the work every dictation adds around transcription: encoding ten minutes of samples as
// WAV (in memory and to a file) and cleaning a 10,000-word transcript (about an hour of speech)
// with literal punctuation and twenty replacements. The baseline is running the speech-detection
// model over the same ten minutes, a small fraction of what transcribing them takes, so a ratio
// far below 1 against it means the step is far below the time of transcription.

#include "Core/TextCleanup.h"
#include "Core/WavEncoding.h"
#include "OneThreadSpeechLoop.h"

#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr std::size_t tenMinutesOfSamples = 16000 * 600;

const std::vector<float>& tenMinutesOfAudio() {
    static const std::vector<float> samples = [] {
        std::vector<float> values(tenMinutesOfSamples);
        std::uint32_t noise = 12345;
        for (std::size_t i = 0; i < values.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = 0.4 * std::sin(2.0 * std::numbers::pi * 220.0 * double(i) / 16000.0);
            values[i] = float(tone + (double(noise >> 8) / double(1 << 24) - 0.5) * 0.2);
        }
        return values;
    }();
    return samples;
}

QString tenThousandWordTranscript() {
    static const char* const words[] = {
        "the",   "meeting",    "starts",  "at",       "nine",      "comma", "so",       "please",
        "bring", "your",       "laptop",  "period",   "[MUSIC]",   "we",    "will",     "talk",
        "about", "teh",        "roadmap", "new line", "(laughs)",  "and",   "question", "mark",
        "dash",  "kubernetes", "slash",   "docker",   "semicolon", "ok",
    };
    QString text;
    for (int i = 0; i < 10'000; ++i) {
        text += QString::fromLatin1(words[(i * 7 + i / 13) % std::size(words)]);
        text += u' ';
    }
    return text;
}

QList<Replacement> twentyReplacements() {
    QList<Replacement> replacements;
    for (int i = 0; i < 18; ++i) {
        replacements.append(
            {QString::number(i), QStringLiteral("term%1").arg(i), QStringLiteral("Term %1").arg(i)});
    }
    replacements.append({QStringLiteral("a"), QStringLiteral("teh"), QStringLiteral("the")});
    replacements.append({QStringLiteral("b"), QStringLiteral("kubernetes"), QStringLiteral("Kubernetes")});
    return replacements;
}

void speechDetectionOfTenMinutes(benchmark::State& state) {
    OneThreadSpeechLoop loop(PARLAVINETTO_SILERO_VAD_MODEL);
    const std::vector<float>& samples = tenMinutesOfAudio();
    for (auto _ : state) {
        benchmark::DoNotOptimize(loop.run(samples));
    }
}
BENCHMARK(speechDetectionOfTenMinutes)->Unit(benchmark::kMillisecond);

void createWAVDataOfTenMinutes(benchmark::State& state) {
    const std::vector<float>& samples = tenMinutesOfAudio();
    for (auto _ : state) {
        QByteArray bytes = createWAVData(samples);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(createWAVDataOfTenMinutes)->Unit(benchmark::kMillisecond);

void writeWAVFileOfTenMinutes(benchmark::State& state) {
    const std::vector<float>& samples = tenMinutesOfAudio();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("output.wav"));
    for (auto _ : state) {
        const auto written = writeWAVFile(samples, path);
        if (!written.ok()) {
            state.SkipWithError("could not write the WAV file");
            break;
        }
    }
}
BENCHMARK(writeWAVFileOfTenMinutes)->Unit(benchmark::kMillisecond);

void cleanUpTenThousandWords(benchmark::State& state) {
    const QString transcript = tenThousandWordTranscript();
    const QList<Replacement> replacements = twentyReplacements();
    for (auto _ : state) {
        QString cleaned = cleanUpText(transcript, true, replacements);
        benchmark::DoNotOptimize(cleaned.data());
    }
}
BENCHMARK(cleanUpTenThousandWords)->Unit(benchmark::kMillisecond);

} // namespace
