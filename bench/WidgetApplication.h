#pragma once

// The widget application a window benchmark needs: made on first use (offscreen without a
// display); false, with the benchmark skipped, when the process already runs another kind of
// application (run such a benchmark alone, with the filter named in `alone`).

#include <QApplication>
#include <benchmark/benchmark.h>

inline bool ensureWidgetApplication(benchmark::State& state, const char* alone) {
    if (QCoreApplication::instance() && !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError((std::string("needs a widget application: run it alone with ") + alone).c_str());
        return false;
    }
    static int argc = 1;
    static char name[] = "parlavinetto_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        new QApplication(argc, argv);
    }
    return true;
}
