// Speed of on-device speech recognition, each against a baseline in the same run:
// - the speech-detection engine over 60 s of audio against a one-thread onnxruntime loop over the
//   same model and audio, with all the processors this process may use and confined to one;
// - WhisperContext.transcribe against whisper_full called directly with the program's own
//   parameters (the greedy defaults with the fields the program sets, among them no_context
//   false, so that a later call carries the previous call's text as its prompt), the first call
//   after loading and the later ones apart; and what the carried text costs, a later call
//   against the first. The model is PARLAVINETTO_WHISPER_MODEL when set (a trained model),
//   else a small generated one.

#include "DirectWhisper.h"
#include "OneThreadSpeechLoop.h"
#include "Speech/WhisperContext.h"
#include "Speech/vad/SpeechDetector.h"
#include "Speech/vad/vad.h"
#include "SpokenAudio.h"
#include "SummaryReporter.h"
#include "support/WhisperModelFixture.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <sched.h>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Confines the calling thread, and the threads it starts, to its first allowed processor while
// it lives.
class OneProcessor {
public:
    OneProcessor() {
        if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) {
            return;
        }
        int first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed_)) {
            ++first;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        confined_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (confined_) {
            sched_setaffinity(0, sizeof allowed_, &allowed_);
        }
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool confined() const { return confined_; }

private:
    cpu_set_t allowed_{};
    bool confined_ = false;
};

struct VadHandleDeleter {
    void operator()(VadHandle* handle) const { vad_free(handle); }
};

// Range 0: 1 confines the benchmark (and the engines it makes) to one processor.
void speechDetectionOfSixtySeconds(benchmark::State& state) {
    const bool confined = state.range(0) == 1;
    std::optional<OneProcessor> processor;
    if (confined && !processor.emplace().confined()) {
        state.SkipWithError("could not confine the benchmark to one processor");
        return;
    }
    const nlohmann::json config = {{"VAD_MODEL_PATH", PARLAVINETTO_SILERO_VAD_MODEL},
                                   {"VAD_BATCH_SIZE", 16},
                                   {"VAD_THRESHOLD", 0.36},
                                   {"VAD_MIN_SPEECH_DURATION_MS", 300},
                                   {"VAD_MIN_SILENCE_DURATION_MS", 600},
                                   {"VAD_WINDOW_SIZE_SAMPLES", 512},
                                   {"VAD_SPEECH_PAD_MS", 200},
                                   {"SAMPLE_RATE", 16000}};
    std::unique_ptr<VadHandle, VadHandleDeleter> handle(vad_create_from_json(config.dump().c_str()));
    if (!handle) {
        state.SkipWithError("could not create the speech-detection engine");
        return;
    }
    OneThreadSpeechLoop loop(PARLAVINETTO_SILERO_VAD_MODEL);
    const auto samples = spokenAudio(60.0);
    double oursTotal = 0, loopTotal = 0;
    int32_t segments = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto timeOurs = [&] {
            const auto start = Clock::now();
            Timestamp* found =
                vad_speech_timestamps(handle.get(), samples.data(), int32_t(samples.size()), &segments);
            const double ours = millisecondsSince(start);
            vad_free_timestamps(found);
            oursTotal += ours;
            return ours;
        };
        const auto timeLoop = [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(loop.run(samples));
            loopTotal += millisecondsSince(start);
        };
        // The order alternates.
        double ours = 0;
        if (oursFirst) {
            ours = timeOurs();
            timeLoop();
        } else {
            timeLoop();
            ours = timeOurs();
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(ours / 1000.0);
    }
    state.counters["threads"] = speechDetectionThreadCount();
    state.counters["segments"] = segments;
    const double runs = double(state.iterations());
    reportSummaryRow(state,
                     confined ? "Speech detection of 60 s, confined to one processor, against a one-thread "
                                "onnxruntime loop [ms]"
                              : "Speech detection of 60 s, against a one-thread onnxruntime loop [ms]",
                     oursTotal / runs, loopTotal / runs);
}
BENCHMARK(speechDetectionOfSixtySeconds)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

constexpr int laterCalls = 3;

void whisperTranscriptionOfTenSeconds(benchmark::State& state) {
    const QByteArray trained = qgetenv("PARLAVINETTO_WHISPER_MODEL");
    QTemporaryDir folder;
    const QString generated = folder.filePath(QStringLiteral("ggml-bench.bin"));
    if (trained.isEmpty() && !WhisperModelFixture::write(generated)) {
        state.SkipWithError("could not write the generated model");
        return;
    }
    const QString path = trained.isEmpty() ? generated : QString::fromLocal8Bit(trained);
    const auto samples = spokenAudio(10.0);
    double oursFirst = 0, directFirst = 0, oursLater = 0, directLater = 0;
    bool oursBefore = true;
    for (auto _ : state) {
        auto loaded = WhisperContext::loadContextNow(path);
        DirectWhisper direct(path);
        if (!loaded.ok() || !direct.ok()) {
            state.SkipWithError("could not load the whisper.cpp model");
            return;
        }
        WhisperContext& ours = *loaded.value();
        const double oursBeforeThisRun = oursFirst + oursLater;
        // One call of each, in the order of the moment; the order alternates.
        const auto pair = [&](double& oursTotal, double& directTotal) {
            const auto timeOurs = [&] {
                const auto start = Clock::now();
                const bool ran = ours.transcribe(samples, QString(), QStringLiteral("en")).get().ok();
                oursTotal += millisecondsSince(start);
                return ran;
            };
            const auto timeDirect = [&] {
                const auto start = Clock::now();
                const bool ran = direct.transcribe(samples);
                directTotal += millisecondsSince(start);
                return ran;
            };
            const bool ran = oursBefore ? timeOurs() && timeDirect() : timeDirect() && timeOurs();
            oursBefore = !oursBefore;
            return ran;
        };
        bool ran = pair(oursFirst, directFirst);
        for (int call = 0; ran && call < laterCalls; ++call) {
            ran = pair(oursLater, directLater);
        }
        if (!ran) {
            state.SkipWithError("a transcription failed");
            return;
        }
        state.SetIterationTime((oursFirst + oursLater - oursBeforeThisRun) / 1000.0);
    }
    const double runs = double(state.iterations());
    oursLater /= laterCalls;
    directLater /= laterCalls;
    reportSummaryRow(state,
                     "Transcription of 10 s, first call after loading, against whisper_full directly [ms]",
                     oursFirst / runs, directFirst / runs);
    reportSummaryRow(state, "Transcription of 10 s, later calls, against whisper_full directly [ms]",
                     oursLater / runs, directLater / runs);
    reportSummaryRow(
        state, "Transcription of 10 s with the previous text carried: a later call, against the first [ms]",
        oursLater / runs, oursFirst / runs);
}
BENCHMARK(whisperTranscriptionOfTenSeconds)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
