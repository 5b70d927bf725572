// The history window over a long history, and the waveform of a long recording.
//
// - Opening: from the request until the first 50 of 1,000 recordings are shown as rows and the
//   window has painted, with the store reading the page from disk. The baseline is an empty
//   window of the same size shown until its first paint in the same run (target under 150 ms).
// - Peaks: the waveform's bars of a 60-minute recording (115 MB of WAV), read and scaled as the
//   waveform's worker thread does; the target is under 150 ms. The baseline is reading the same
//   file into memory.

#include "Core/WavEncoding.h"
#include "Core/WaveformPeaks.h"
#include "History/HistoryManager.h"
#include "SummaryReporter.h"
#include "Views/History/HistoryListView.h"
#include "Views/History/HistoryWindow.h"
#include "Views/History/WaveformBars.h"
#include "WindowPaint.h"
#include "support/RecordingFolders.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_HistoryWindowOpenOverAThousandRecordings(benchmark::State& state) {
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    RecordingFolders::makeMany(1000, 1700000000, 0.1);
    // Each opening has a store of its own that goes right after the window: the list asks the
    // store to load all recordings once its last row shows, and a store that outlived the window
    // would call the list back after it went.
    std::unique_ptr<HistoryManager> history;
    HistoryListView* list = nullptr;
    const auto historyWindow = [&] {
        auto window = std::make_unique<HistoryWindow>(*history);
        list = window->list();
        window->present();
        history->loadRecordings();
        return std::unique_ptr<QWidget>(std::move(window));
    };
    const auto empty = [] {
        auto window = std::make_unique<QWidget>();
        window->resize(900, 780);
        return window;
    };
    double windowTotal = 0;
    double baselineTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        history = std::make_unique<HistoryManager>();
        windowTotal +=
            WindowPaint::openUntilPainted(historyWindow, [&] { return list && list->rows().size() == 50; });
        list = nullptr;
        history.reset();
        baselineTotal += WindowPaint::openUntilPainted(empty);
        ++runs;
    }
    reportSummaryRow(state,
                     "History window over 1,000 recordings until painted, against an empty window [ms]",
                     windowTotal / runs, baselineTotal / runs);
}

BENCHMARK(BM_HistoryWindowOpenOverAThousandRecordings)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HistoryWaveformPeaksOfAnHour(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("output.wav"));
    {
        std::vector<float> samples(size_t(60) * 60 * 16000);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = float((i * 7919) % 20001) / 10000.0f - 1.0f;
        }
        if (!writeWAVFile(samples, path)) {
            state.SkipWithError("could not write the recording");
            return;
        }
    }
    const int bars = WaveformBars::segmentCount(800);
    double peaksTotal = 0;
    double readTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto peaks = loadWaveformPeaks(path, bars);
        benchmark::DoNotOptimize(WaveformBars::storedHeights(peaks.value()));
        peaksTotal += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll().size());
        readTotal += double(timer.nsecsElapsed()) / 1e6;
        ++runs;
    }
    reportSummaryRow(state, "Waveform of a 60-minute recording, against reading its file [ms]",
                     peaksTotal / runs, readTotal / runs);
}

BENCHMARK(BM_HistoryWaveformPeaksOfAnHour)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
