// What the dictation pipeline adds to the recognition itself: for a 10-second recording, the time
// from "stop" to the result files on disk (recordingSaved), minus the time spent in whisper.cpp
// and minus the recorder's fixed 250 ms wait for its last buffers. The whisper.cpp span is taken
// from the pipeline's own log lines, which bracket the engine call: "Starting transcribe of" just
// before it, "Creating transcription text file" just after it (and after the clean-up). The model
// is the generated test model; the recorder runs over the sound-server double.

#include "Core/AppEvents.h"
#include "Core/Logging.h"
#include "Models/Model.h"
#include "support/DictationRig.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double recorderDrainMs = 250.0;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "parlavinetto_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() != nullptr ? QCoreApplication::instance()
                                                                           : new QCoreApplication(argc, argv);
    return *app;
}

void BM_StopToResultFilesTenSeconds(benchmark::State& state) {
    application();
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    TestEnvironment::keepAddressesLocal();
    if (!DictationRig::installWhisperModel(Model::small())) {
        state.SkipWithError("could not write the test model");
        return;
    }
    DictationRig rig;
    Mode mode;
    mode.voiceModelID = Model::small().id;
    rig.modeManager->setMode(mode);
    if (!rig.runInBackground([&] { (void)rig.whisperState->loadModel(); }) ||
        !rig.whisperState->hasWhisperContext()) {
        state.SkipWithError("could not load the test model");
        return;
    }
    std::atomic<Clock::rep> engineStarted = 0;
    std::atomic<Clock::rep> engineEnded = 0;
    Logging::shared().setLoggingCallback([&](const QString& line) {
        if (line.startsWith(QStringLiteral("Starting transcribe of"))) {
            engineStarted = Clock::now().time_since_epoch().count();
        } else if (line.startsWith(QStringLiteral("Creating transcription text file"))) {
            engineEnded = Clock::now().time_since_epoch().count();
        }
    });
    const std::vector<float> audio = SpeechSamples::padded(SpeechSamples::tone(9.0, 220.0, 0.3f), 0.5, 0.5);

    double pipelineTotal = 0;
    double whisperTotal = 0;
    for (auto _ : state) {
        const auto saved = rig.savedFolders().size();
        const int done = rig.completions();
        if (!rig.start()) {
            state.SkipWithError("the recording did not start");
            return;
        }
        rig.feed(audio);
        const auto stopped = Clock::now();
        rig.whisperState->stopRecording();
        TestEnvironment::waitUntil([&] { return rig.savedFolders().size() > saved; },
                                   std::chrono::seconds(120));
        const double pipeline = millisecondsSince(stopped);
        rig.waitForCompletions(done + 1);

        const double whisper = std::chrono::duration<double, std::milli>(
                                   Clock::duration(engineEnded.load() - engineStarted.load()))
                                   .count();

        pipelineTotal += pipeline;
        whisperTotal += whisper;
        state.SetIterationTime(std::max(0.0, pipeline - whisper - recorderDrainMs) / 1000.0);
    }
    Logging::shared().setLoggingCallback(nullptr);
    const double n = double(state.iterations());
    state.counters["stop_to_files_ms"] = pipelineTotal / n;
    state.counters["whisper_ms"] = whisperTotal / n;
    state.counters["overhead_ms"] = (pipelineTotal - whisperTotal) / n - recorderDrainMs;
}

} // namespace

BENCHMARK(BM_StopToResultFilesTenSeconds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
