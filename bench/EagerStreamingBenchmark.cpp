// Latency of the streaming transcribers, the eager one and the engine's own: from the moment a
// spoken word's end has been captured to the moment the word is confirmed. Audio arrives in real
// time from a fixed list; each pass costs a real whisper.cpp decode (the tests' generated model)
// and "hears" exactly the words whose end the pass's audio holds, from the pass's clip start on,
// one segment per word, so the figure is the confirmation rule's own delay plus the decode time.
// Reported against the time of one pass, measured in the same run, and against the least delay
// the confirmation rule allows the same words (passes only after a second of new audio, at best
// at whole seconds and taking no time), so that the ratio shows the transcriber's own share.

#include "Speech/EagerAudioStreamTranscriber.h"
#include "Speech/ax/WhisperAxEngine.h"
#include "Speech/ax/WhisperAxStreamTranscriber.h"
#include "SummaryReporter.h"
#include "support/WhisperModelFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int wordCount = 16;
constexpr float wordSpacing = 0.4f;
constexpr float audioSeconds = wordCount * wordSpacing + 0.5f;

// A word is heard with the two after it once the audio holds the second one's end.
double withTwoLaterWords(double wordEnd) {
    return wordEnd + 2 * double(wordSpacing);
}

// The first whole second at or after `seconds`: the earliest pass that hears that much audio.
double firstPassHearing(double seconds) {
    return std::ceil(seconds - 1e-6);
}

// Eager: a word is confirmed when two consecutive passes agree on it and on the two words after
// it (the anchor of the next pass), a second of audio apart.
double leastEagerDelay(double wordEnd) {
    return firstPassHearing(withTwoLaterWords(wordEnd)) + 1.0 - wordEnd;
}

// The engine's own: a segment is confirmed by the first pass that holds two later segments.
double leastEngineDelay(double wordEnd) {
    return firstPassHearing(withTwoLaterWords(wordEnd)) - wordEnd;
}

// Samples appear as the wall clock passes, as from a microphone.
class RealTimeAudio : public AxAudioProcessing {
public:
    void begin() { start_ = Clock::now(); }
    Clock::time_point start() const { return start_; }
    std::vector<float> recordedSamples() const override {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        const size_t count = size_t(std::min<double>(elapsed, audioSeconds) * AxAudio::sampleRate);
        std::vector<float> samples(count);
        for (size_t i = 0; i < count; ++i) {
            samples[i] = 0.1f * float((i * 7919) % 200) / 200.0f;
        }
        return samples;
    }
    void discardSamples(int) override {}
    std::vector<float> recentRelativeEnergy() const override { return std::vector<float>(300, 1.0f); }
    qint64 relativeEnergyWindow() const override { return 20; }
    void setRelativeEnergyWindow(qint64) override {}
    Result<void, AxError> startLiveCapture(const std::optional<QString>&, BufferCallback) override {
        return {};
    }
    void pauseCapture() override {}
    void stopCapture() override {}

private:
    Clock::time_point start_ = Clock::now();
};

// Runs the real decode for its cost, then answers with the words the audio holds.
class OracleTranscriber : public AxTranscribing {
public:
    explicit OracleTranscriber(std::shared_ptr<WhisperAxEngine> engine) : engine_(std::move(engine)) {}
    Result<std::optional<AxResult>, AxError> transcribe(const std::vector<float>& samples,
                                                        const AxDecodingOptions& options,
                                                        ProgressCallback progress) override {
        const auto begin = Clock::now();
        (void)engine_->transcribe(samples, options, progress);
        passSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        ++passes;
        const float heard = float(samples.size()) / float(AxAudio::sampleRate);
        const float clipStart = options.clipTimestamps.empty() ? 0.0f : options.clipTimestamps.front();
        AxResult result;
        for (int i = 0; i < wordCount; ++i) {
            const float start = float(i) * wordSpacing;
            if (start >= clipStart && start + 0.3f <= heard) {
                const QString text = QStringLiteral(" w%1").arg(i);
                AxSegment segment;
                segment.start = start;
                segment.end = start + 0.3f;
                segment.text = text;
                segment.words = std::vector<AxWordTiming>{{text, {1000 + i}, start, start + 0.3f, 0.9f}};
                result.segments.push_back(segment);
            }
        }
        return std::optional<AxResult>(result);
    }
    double passSeconds = 0;
    int passes = 0;

private:
    std::shared_ptr<WhisperAxEngine> engine_;
};

Result<std::shared_ptr<WhisperAxEngine>, QString> fixtureEngine() {
    const QString folder = QDir::tempPath() + QStringLiteral("/parlavinetto-eager-bench");
    QDir().mkpath(folder);
    WhisperModelFixture::write(folder + QStringLiteral("/ggml-fixture.bin"));
    AxEngineSettings settings;
    settings.modelFolder = folder;
    settings.verboseLogging = false;
    settings.load = true;
    return WhisperAxEngine::create(settings);
}

// The latencies, their least by the confirmation rule and the passes of all iterations, reported
// as averages.
struct LatencyTally {
    struct Confirmation {
        double latency = 0;
        double least = 0;
    };
    double latencyTotal = 0;
    double leastTotal = 0;
    int confirmed = 0;
    double passTotal = 0;
    int passCount = 0;

    void add(const std::vector<Confirmation>& confirmations, const OracleTranscriber& oracle) {
        for (const Confirmation& confirmation : confirmations) {
            latencyTotal += confirmation.latency;
            leastTotal += confirmation.least;
        }
        confirmed += int(confirmations.size());
        passTotal += oracle.passSeconds;
        passCount += oracle.passes;
    }

    void report(benchmark::State& state, const std::string& measure) const {
        state.counters["words_confirmed"] = confirmed;
        const double latencyMs = confirmed ? 1000 * latencyTotal / confirmed : 0;
        reportSummaryRow(state, measure + ", against one pass [ms]", latencyMs,
                         passCount ? 1000 * passTotal / passCount : 0);
        reportSummaryRow(state, measure + ", against the least delay its rule allows [ms]", latencyMs,
                         confirmed ? 1000 * leastTotal / confirmed : 0);
    }
};

void wordEndToConfirmation(benchmark::State& state) {
    auto engine = fixtureEngine();
    if (!engine) {
        state.SkipWithError("the generated model does not load");
        return;
    }
    LatencyTally tally;
    for (auto _ : state) {
        auto audio = std::make_shared<RealTimeAudio>();
        auto oracle = std::make_shared<OracleTranscriber>(engine.value());
        std::mutex mutex;
        std::vector<LatencyTally::Confirmation> latencies;
        AxDecodingOptions options;
        options.wordTimestamps = true;
        options.language = QStringLiteral("en");
        auto transcriber = std::make_shared<EagerAudioStreamTranscriber>(
            audio, oracle, options, 2, 0.3f, 20, false,
            [&](const EagerAudioStreamTranscriber::State& before,
                const EagerAudioStreamTranscriber::State& after) {
                const auto now = Clock::now();
                for (size_t i = before.confirmedWords.size(); i < after.confirmedWords.size(); ++i) {
                    const double spokenEnd = after.confirmedWords[i].end;
                    const double at = std::chrono::duration<double>(now - audio->start()).count();
                    std::lock_guard lock(mutex);
                    latencies.push_back({at - spokenEnd, leastEagerDelay(spokenEnd)});
                }
            });
        audio->begin();
        const auto begin = Clock::now();
        std::atomic<bool> finished = false;
        std::thread loop([&] {
            (void)transcriber->startStreaming();
            finished = true;
        });
        while (Clock::now() - begin < std::chrono::duration<double>(audioSeconds + 3.0)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        transcriber->stopStreaming();
        while (!finished) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        loop.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        tally.add(latencies, *oracle);
    }
    tally.report(state, "Live text, eager: a spoken word's end to its confirmation");
}
BENCHMARK(wordEndToConfirmation)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The engine's stream transcriber, whose segments here are single words: a word is confirmed
// once two later ones have been heard.
void segmentEndToConfirmation(benchmark::State& state) {
    auto engine = fixtureEngine();
    if (!engine) {
        state.SkipWithError("the generated model does not load");
        return;
    }
    LatencyTally tally;
    for (auto _ : state) {
        auto audio = std::make_shared<RealTimeAudio>();
        auto oracle = std::make_shared<OracleTranscriber>(engine.value());
        std::vector<LatencyTally::Confirmation> latencies;
        AxDecodingOptions options;
        options.language = QStringLiteral("en");
        AxStreamTranscriberSettings settings;
        settings.useVAD = false;
        auto transcriber = std::make_shared<WhisperAxStreamTranscriber>(
            audio, oracle, options, settings,
            [&](const AxStreamTranscriberState& before, const AxStreamTranscriberState& after) {
                const double at = std::chrono::duration<double>(Clock::now() - audio->start()).count();
                for (size_t i = before.confirmedSegments.size(); i < after.confirmedSegments.size(); ++i) {
                    const double end = after.confirmedSegments[i].end;
                    latencies.push_back({at - end, leastEngineDelay(end)});
                }
            });
        audio->begin();
        const auto begin = Clock::now();
        std::thread loop([&] { (void)transcriber->startStreamTranscription(); });
        std::this_thread::sleep_for(std::chrono::duration<double>(audioSeconds + 3.0));
        transcriber->stopStreamTranscription();
        loop.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        tally.add(latencies, *oracle);
    }
    tally.report(state, "Live text, the engine's own: a segment's end to its confirmation");
}
BENCHMARK(segmentEndToConfirmation)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
