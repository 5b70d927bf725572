// Speed of on-device speech recognition:
// - the speech-detection engine over 60 s of audio, as a multiple of real time;
// - what WhisperContext.transcribe costs on top of calling whisper_full directly, on the same
//   model and audio, alternating the two in one run. The model is PARLAVINETTO_WHISPER_MODEL
//   when set (a trained model), else a small generated one.

#include "Speech/WhisperContext.h"
#include "Speech/vad/vad.h"
#include "support/SpeechSamples.h"
#include "support/WhisperModelFixture.h"

#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <whisper.h>

namespace {

using Clock = std::chrono::steady_clock;

// Spoken sentences with pauses, repeated to `seconds`; a fixed synthetic signal without espeak-ng.
std::vector<float> benchmarkAudio(double seconds) {
    auto speech = SpeechSamples::spoken(
        QStringLiteral("Dictation turns what you say into text in whatever application has the focus."));
    if (speech.empty())
        speech = SpeechSamples::tone(4.0, 220.0, 0.3f);
    const std::vector<float> phrase = SpeechSamples::padded(speech, 0.5, 1.0);
    std::vector<float> samples;
    const auto total = size_t(seconds * 16000.0);
    while (samples.size() < total)
        samples.insert(samples.end(), phrase.begin(), phrase.end());
    samples.resize(total);
    return samples;
}

void BM_SpeechDetectionSixtySeconds(benchmark::State& state) {
    const nlohmann::json config = {{"VAD_MODEL_PATH", PARLAVINETTO_SILERO_VAD_MODEL},
                                   {"VAD_BATCH_SIZE", 16},
                                   {"VAD_THRESHOLD", 0.36},
                                   {"VAD_MIN_SPEECH_DURATION_MS", 300},
                                   {"VAD_MIN_SILENCE_DURATION_MS", 600},
                                   {"VAD_WINDOW_SIZE_SAMPLES", 512},
                                   {"VAD_SPEECH_PAD_MS", 200},
                                   {"SAMPLE_RATE", 16000}};
    VadHandle* handle = vad_create_from_json(config.dump().c_str());
    if (handle == nullptr) {
        state.SkipWithError("could not create the speech-detection engine");
        return;
    }
    const auto samples = benchmarkAudio(60.0);
    int32_t segments = 0;
    for (auto _ : state) {
        Timestamp* found = vad_speech_timestamps(handle, samples.data(), int32_t(samples.size()), &segments);
        benchmark::DoNotOptimize(found);
        vad_free_timestamps(found);
    }
    // Seconds of audio per second of processing: the multiple of real time.
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["segments"] = segments;
    vad_free(handle);
}
BENCHMARK(BM_SpeechDetectionSixtySeconds)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_WhisperTranscribeOverhead(benchmark::State& state) {
    const QByteArray trained = qgetenv("PARLAVINETTO_WHISPER_MODEL");
    QTemporaryDir folder;
    const QString generated = folder.filePath(QStringLiteral("ggml-bench.bin"));
    if (trained.isEmpty() && !WhisperModelFixture::write(generated)) {
        state.SkipWithError("could not write the generated model");
        return;
    }
    const QString path = trained.isEmpty() ? generated : QString::fromLocal8Bit(trained);
    auto loaded = WhisperContext::loadContextNow(path);
    whisper_context* direct =
        whisper_init_from_file_with_params(path.toUtf8().constData(), whisper_context_default_params());
    if (!loaded.ok() || direct == nullptr) {
        state.SkipWithError("could not load the whisper.cpp model");
        return;
    }
    auto context = loaded.value();
    const auto samples = benchmarkAudio(10.0);
    const QByteArray language("en");

    double directSeconds = 0.0;
    double actorSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        params.n_threads = whisperThreadCount(QThread::idealThreadCount());
        params.initial_prompt = "";
        params.print_progress = false;
        params.language = language.constData();
        if (whisper_full(direct, params, samples.data(), int(samples.size())) != 0)
            state.SkipWithError("whisper_full failed");
        const auto t1 = Clock::now();
        if (!context->transcribe(samples, QString(), QStringLiteral("en")).get().ok())
            state.SkipWithError("transcribe failed");
        const auto t2 = Clock::now();
        directSeconds += std::chrono::duration<double>(t1 - t0).count();
        actorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["direct_ms"] = 1000.0 * directSeconds / double(state.iterations());
    state.counters["transcribe_ms"] = 1000.0 * actorSeconds / double(state.iterations());
    state.counters["overhead_pct"] = 100.0 * (actorSeconds - directSeconds) / directSeconds;
    whisper_free(direct);
}
BENCHMARK(BM_WhisperTranscribeOverhead)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace
