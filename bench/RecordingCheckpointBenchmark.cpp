// What one output.wav checkpoint (one more second of audio) costs 10 and 60 minutes into a
// recording: the recorder's writer appends the new second, against rewriting the whole file, as
// every checkpoint once did. Counters, all measured in this run: "append10ms" and "append60ms"
// (the mean of 30 checkpoints each), "appendGrowth" = append60ms / append10ms (the target is 1: a
// checkpoint costs the same however long the recording is), and the same for the rewrite
// ("rewrite10ms", "rewrite60ms", "rewriteGrowth", about 6).

#include "Audio/WavCheckpointWriter.h"
#include "Core/WavEncoding.h"

#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t samplesPerSecond = 16000;
constexpr int checkpointsMeasured = 30;

const std::vector<float>& sixtyOneMinutes() {
    static const std::vector<float> samples = [] {
        std::vector<float> tone(samplesPerSecond * 61 * 60);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            tone[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / double(samplesPerSecond)));
        }
        return tone;
    }();
    return samples;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The mean cost of a checkpoint through the recorder's writer, `minutes` into the recording.
double appendingCheckpointMs(const QString& path, int minutes) {
    const std::vector<float>& samples = sixtyOneMinutes();
    std::atomic<std::size_t> recorded = std::size_t(minutes) * 60 * samplesPerSecond;
    WavCheckpointWriter writer([&](const QString& writtenPath, std::size_t writtenCount) {
        WavCheckpointSamples ready;
        ready.path = path;
        const std::size_t from = writtenPath == path ? writtenCount : 0;
        ready.samples.assign(samples.begin() + std::ptrdiff_t(from),
                             samples.begin() + std::ptrdiff_t(recorded.load()));
        ready.finalUntil = recorded;
        return ready;
    });
    writer.checkpoint().wait(); // the recording so far, not measured
    const auto start = Clock::now();
    for (int i = 0; i < checkpointsMeasured; ++i) {
        recorded += samplesPerSecond;
        writer.checkpoint().wait();
    }
    return millisecondsSince(start) / checkpointsMeasured;
}

// The mean cost of rewriting the whole file at each checkpoint, `minutes` into the recording.
double rewritingCheckpointMs(const QString& path, int minutes) {
    const std::vector<float>& samples = sixtyOneMinutes();
    std::size_t recorded = std::size_t(minutes) * 60 * samplesPerSecond;
    constexpr int rewrites = 5;
    const auto start = Clock::now();
    for (int i = 0; i < rewrites; ++i) {
        recorded += samplesPerSecond;
        const auto written = writeWAVFile(std::span(samples.data(), recorded), path);
        benchmark::DoNotOptimize(written.ok());
    }
    return millisecondsSince(start) / rewrites;
}

void checkpointCostAtTenAndSixtyMinutes(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("output.wav"));
    sixtyOneMinutes();
    for (auto _ : state) {
        const double append10 = appendingCheckpointMs(path, 10);
        const double append60 = appendingCheckpointMs(path, 60);
        const double rewrite10 = rewritingCheckpointMs(path, 10);
        const double rewrite60 = rewritingCheckpointMs(path, 60);
        state.counters["append10ms"] = append10;
        state.counters["append60ms"] = append60;
        state.counters["appendGrowth"] = append60 / append10;
        state.counters["rewrite10ms"] = rewrite10;
        state.counters["rewrite60ms"] = rewrite60;
        state.counters["rewriteGrowth"] = rewrite60 / rewrite10;
    }
}
BENCHMARK(checkpointCostAtTenAndSixtyMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
