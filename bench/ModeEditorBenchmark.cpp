// The mode editor's save: one change of a mode that holds 100 prompt examples of 1 KB each,
// written through the editor's working copy and the mode manager (the whole mode, atomically) as
// every control of the editor does. The target is under 5 ms. The baseline is writing the same
// JSON text to a file of the same folder with the project's atomic file write, in the same run:
// a ratio near 1 means a save costs little beyond the write itself.

#include "Core/AppFolders.h"
#include "Foundation/AtomicFile.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "SummaryReporter.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"
#include "support/ScriptedAxManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ModeEditorSavesAModeWithAHundredExamples(benchmark::State& state) {
    QTemporaryDir base;
    AppFolderKeys::appFolderDirectory.write(base.path());
    const QString folder = base.path() + QStringLiteral("/parlavinetto/modes");
    QDir().mkpath(folder);
    ModelManager models;
    ScriptedAxManager ax;
    ModeManager manager(models, ax, nullptr);

    Mode mode;
    mode.key = QStringLiteral("examples");
    mode.name = QStringLiteral("Examples");
    for (int i = 0; i < 100; ++i) {
        mode.promptExamples.emplace_back(QString(512, QChar(u'a' + i % 26)),
                                         QString(512, QChar(u'z' - i % 26)));
    }
    if (!manager.saveMode(mode)) {
        state.SkipWithError("could not write the mode");
        return;
    }
    ModeWorkingCopy copy(manager, mode);
    const QByteArray text = QByteArray::fromStdString(mode.toJson().dump(4));
    const QString baselinePath = folder + QStringLiteral("/baseline.txt");

    double saveTotal = 0;
    double writeTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        copy.change([runs](Mode& m) { m.realtimeOutput = runs % 2 == 0; });
        saveTotal += double(timer.nsecsElapsed()) / 1e6;

        timer.restart();
        if (!writeFileAtomically(baselinePath, text)) {
            state.SkipWithError("could not write the baseline");
            return;
        }
        writeTotal += double(timer.nsecsElapsed()) / 1e6;
        ++runs;
    }
    state.counters["save_ms"] = saveTotal / runs;
    state.counters["atomic_write_ms"] = writeTotal / runs;
    state.counters["ratio"] = writeTotal > 0 ? saveTotal / writeTotal : 0;
    reportSummaryRow(state,
                     "Saving a mode with 100 examples of 1 KB, against its bytes written atomically [ms]",
                     saveTotal / runs, writeTotal / runs);
}

BENCHMARK(BM_ModeEditorSavesAModeWithAHundredExamples)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
