#pragma once

// Benchmarks of windows need a widget application. The first such benchmark of a run makes one
// (offscreen without a display); when the run already has a plain application, the benchmark is
// skipped with the filter that runs it alone.

#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>

inline bool ensureWidgetApplication(benchmark::State& state, const char* filter) {
    if (QCoreApplication::instance() && !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError(
            ("needs a widget application: run it alone with --benchmark_filter=" + std::string(filter))
                .c_str());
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
