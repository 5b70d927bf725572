// Cost of the work every dictation adds around transcription: encoding ten minutes of samples as
// WAV (in memory and to a file) and cleaning a 10,000-word transcript (about an hour of speech)
// with literal punctuation and twenty replacements. The baseline is running the speech-detection
// model over the same ten minutes, a small fraction of what transcribing them takes, so a ratio
// far below 1 against it means the step is far below the time of transcription.

#include "Core/TextCleanup.h"
#include "Core/WavEncoding.h"

#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <onnxruntime_cxx_api.h>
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
    Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "bench");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    Ort::Session session(env, PARLAVINETTO_SILERO_VAD_MODEL, options);
    const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    const std::vector<float>& samples = tenMinutesOfAudio();
    const std::array<int64_t, 2> inputShape{1, 512};
    const std::array<int64_t, 3> stateShape{2, 1, 128};
    const std::array<int64_t, 1> rateShape{1};
    const char* inputNames[] = {"input", "state", "sr"};
    const char* outputNames[] = {"output", "stateN"};

    for (auto _ : state) {
        std::vector<float> window(512);
        std::vector<float> carried(2 * 128, 0.0f);
        int64_t sampleRate = 16000;
        float speech = 0;
        for (std::size_t start = 0; start + 512 <= samples.size(); start += 512) {
            std::copy_n(samples.begin() + std::ptrdiff_t(start), 512, window.begin());
            std::array<Ort::Value, 3> inputs{
                Ort::Value::CreateTensor<float>(memory, window.data(), window.size(), inputShape.data(), 2),
                Ort::Value::CreateTensor<float>(memory, carried.data(), carried.size(), stateShape.data(), 3),
                Ort::Value::CreateTensor<int64_t>(memory, &sampleRate, 1, rateShape.data(), 1)};
            auto outputs =
                session.Run(Ort::RunOptions{nullptr}, inputNames, inputs.data(), 3, outputNames, 2);
            speech += outputs[0].GetTensorData<float>()[0];
            const float* next = outputs[1].GetTensorData<float>();
            std::copy_n(next, carried.size(), carried.begin());
        }
        benchmark::DoNotOptimize(speech);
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
