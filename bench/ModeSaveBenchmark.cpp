// Saving a mode as the mode editor does after every change: a mode with 100 prompt examples of
// 1 KB each (about 100 KB of JSON) written through the mode manager, which also refreshes its
// caches and tells the program the modes changed. The target is under 5 ms. The baseline is
// writing the same bytes to the same folder with the project's atomic file write, measured in the
// same run: a ratio near 1 means saving costs little beyond the write itself.

#include "BenchApplication.h"
#include "Core/AppFolders.h"
#include "Core/AtomicFile.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "SummaryReporter.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

Mode modeWithHundredExamples() {
    Mode mode;
    mode.key = QStringLiteral("letters");
    mode.name = QStringLiteral("Letters");
    mode.prompt = QStringLiteral("Write the dictation as a friendly letter.");
    for (int index = 0; index < 100; ++index) {
        const QString input = QStringLiteral("dictated example %1 ").arg(index, 3, 10, QLatin1Char('0'));
        const QString output = QStringLiteral("Written example %1. ").arg(index, 3, 10, QLatin1Char('0'));
        mode.promptExamples.emplace_back(input.repeated(512 / input.size()),
                                         output.repeated(512 / output.size()));
    }
    return mode;
}

void BM_ModeSaveWithHundredExamplesOfOneKilobyte(benchmark::State& state) {
    benchApplication();
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    if (!AppFolderKeys::appFolderDirectory.write(home.path()) ||
        !QDir().mkpath(home.path() + QStringLiteral("/parlavinetto/modes"))) {
        state.SkipWithError("could not make the modes folder");
        return;
    }
    ModelManager models;
    ScriptedAxManager ax;
    ModeManager manager(models, ax, nullptr);
    Mode mode = modeWithHundredExamples();
    const QByteArray bytes = QByteArray::fromStdString(mode.toJson().dump(2));
    const QString baselinePath = home.path() + QStringLiteral("/parlavinetto/modes/baseline.bytes");

    double saveTotal = 0;
    double writeTotal = 0;
    int runs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        mode.prompt[0] = runs % 2 == 0 ? u'W' : u'w'; // a change, as each edit makes one
        timer.start();
        const auto saved = manager.saveMode(mode);
        saveTotal += double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        const auto written = writeFileAtomically(baselinePath, bytes);
        writeTotal += double(timer.nsecsElapsed()) / 1e6;
        if (!saved || !written) {
            state.SkipWithError("a write failed");
            return;
        }
        ++runs;
    }
    state.counters["save_ms"] = saveTotal / runs;
    state.counters["atomic_write_ms"] = writeTotal / runs;
    state.counters["json_kb"] = double(bytes.size()) / 1024;
    reportSummaryRow(state,
                     "Saving a mode with 100 examples of 1 KB, against its bytes written atomically [ms]",
                     saveTotal / runs, writeTotal / runs);
}

BENCHMARK(BM_ModeSaveWithHundredExamplesOfOneKilobyte)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
