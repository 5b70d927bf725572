// The window walk over AT-SPI: the fixture window with 2,000 widgets (labels, buttons, check
// boxes), walked with and without the texts of its elements, against a plain libatspi walk of
// the same window that reads only each element's role, extents and children (the least a walk
// must ask), measured in the same run. Needs the X display and the AT-SPI bus of scripts/test-session.sh;
// skips without.

#include "Context/AxAttributeAccess.h"
#include "Context/BuildUITree.h"
#include "Context/ContextServices.h"
#include "Platform/linux/AtspiAxBackend.h"
#include "Platform/linux/AtspiThread.h"
#include "SummaryReporter.h"
#include "support/AxFixtureProcess.h"

#include <QElapsedTimer>
#include <atspi/atspi.h>
#include <benchmark/benchmark.h>

namespace {

// A null `window` is the one sign that the set-up failed: without a display, without a ready
// fixture or after the wait below, it stays null. Members are destroyed in reverse order, so the
// window's element goes before the fixture process and the backend.
struct FixtureWindow {
    FixtureWindow() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            return;
        }
        backend = std::make_shared<AtspiAxBackend>();
        setContextServices({nullptr, backend, nullptr, nullptr});
        fixture = std::make_unique<AxFixtureProcess>(QStringList{"--widgets", "2000"});
        if (!fixture->waitUntilReady(30000)) {
            return;
        }
        app.processIdentifier = fixture->processId();
        QElapsedTimer clock;
        clock.start();
        // A started fixture may not have a focused window yet, so it is asked again for up to 15
        // seconds. The attribute can be missing or hold null, and both mean another try.
        while (!window && clock.elapsed() < 15000) {
            const auto ref = AxAccess::attribute<AXUIElement>(
                backend->createApplication(app.processIdentifier), "AXFocusedWindow");
            window = ref && *ref ? UIElement::fromElement(*ref) : nullptr;
        }
        pid = app.processIdentifier;
    }

    std::shared_ptr<AtspiAxBackend> backend;
    std::unique_ptr<AxFixtureProcess> fixture;
    RunningApplication app;
    std::shared_ptr<UIElement> window;
    qint64 pid = -1;
};

// Built on the first call and kept until the process ends, so both benchmarks walk the same
// window. A failed set-up is kept as well: the second benchmark skips without waiting again.
FixtureWindow& fixtureWindow() {
    static FixtureWindow window;
    return window;
}

// The least a walk asks of each element: its role, its extents and its children.
int plainWalk(AtspiAccessible* accessible) {
    // GLib wants the error null before each call that may set it, hence the clearing after every
    // one. A failed question is dropped and the walk goes on.
    GError* error = nullptr;
    atspi_accessible_get_role(accessible, &error);
    g_clear_error(&error);
    if (AtspiComponent* component = atspi_accessible_get_component_iface(accessible)) {
        g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error));
        g_clear_error(&error);
        g_object_unref(component);
    }
    // The element counts itself, then adds its subtrees: one with three childless children returns
    // 4. A child that can't be fetched adds nothing.
    int count = 1;
    const int children = atspi_accessible_get_child_count(accessible, &error);
    g_clear_error(&error);
    for (int i = 0; i < children; ++i) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, &error)) {
            count += plainWalk(child);
            g_object_unref(child);
        }
        g_clear_error(&error);
    }
    return count;
}

// The caller owns the returned reference and must release it; null when no application matches.
AtspiAccessible* fixtureFrame(qint64 pid);

std::pair<double, int> plainWalkOfFrame(qint64 pid) {
    AtspiAccessible* frame = fixtureFrame(pid);
    if (!frame) {
        return {0, 0};
    }
    // The clock starts after the frame is found, so the search through the desktop's applications
    // is not measured.
    QElapsedTimer clock;
    clock.start();
    const int count = plainWalk(frame);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    g_object_unref(frame);
    return {seconds, count};
}

AtspiAccessible* fixtureFrame(qint64 pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* frame = nullptr;
    GError* error = nullptr;
    const int applications = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int i = 0; i < applications && !frame; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!application) {
            continue;
        }
        // An application without children has no frame to give, so the search moves on to the next
        // one.
        if (atspi_accessible_get_process_id(application, &error) == guint(pid) &&
            atspi_accessible_get_child_count(application, nullptr) > 0) {
            frame = atspi_accessible_get_child_at_index(application, 0, nullptr);
        }
        g_clear_error(&error);
        // The frame holds a reference of its own and outlives the application's release.
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return frame;
}

// On the accessibility thread, where every libatspi call of the process is made.
double secondsOfPlainWalk(qint64 pid, int& count) {
    // The lambda takes `pid` by value, so it needs nothing from this stack frame. Without a
    // result, `count` keeps its old value and the time is 0.
    const auto result = AtspiThread::shared().run<std::pair<double, int>>(
        [pid] { return plainWalkOfFrame(pid); }, std::chrono::milliseconds(120000));
    if (!result) {
        return 0;
    }
    count = result->second;
    return result->first;
}

void walkFixtureWindow(benchmark::State& state, bool texts) {
    FixtureWindow& fixture = fixtureWindow();
    if (!fixture.window) {
        state.SkipWithError("needs the X display and the AT-SPI bus of the test session");
        return;
    }
    double ours = 0;
    double baseline = 0;
    qint64 elements = 0;
    int plainCount = 0;
    bool truncated = false;
    for (auto _ : state) {
        // This clock covers the builder and its walk; counting the elements comes after it is
        // read.
        QElapsedTimer clock;
        clock.start();
        BuildUITree builder(texts, false);
        builder.timeBudget = std::chrono::minutes(5); // the whole window, however long it takes
        const auto tree = builder.buildWindowTree(fixture.window, fixture.app);
        ours += double(clock.nsecsElapsed()) / 1e9;
        elements = tree->count();
        truncated = builder.wasTruncated();
        // The plain walk runs with the benchmark's timer paused, so it only enters `baseline`.
        state.PauseTiming();
        baseline += secondsOfPlainWalk(fixture.pid, plainCount);
        state.ResumeTiming();
    }
    // The counts come from the last iteration. Side by side they show whether both walks met the
    // same number of elements.
    state.counters["elements"] = double(elements);
    state.counters["plainElements"] = plainCount;
    state.counters["truncated"] = truncated ? 1 : 0;
    // Summed seconds become mean milliseconds: 1.5 s over 3 iterations gives 500.
    reportSummaryRow(state,
                     std::string("Window walk of 2,000 widgets") + (texts ? " with their texts" : "") +
                         ", against a plain libatspi walk [ms]",
                     1000 * ours / double(state.iterations()), 1000 * baseline / double(state.iterations()));
}

void BM_WalkFixtureWindowWithTexts(benchmark::State& state) {
    walkFixtureWindow(state, true);
}
void BM_WalkFixtureWindowLight(benchmark::State& state) {
    walkFixtureWindow(state, false);
}

} // namespace

// Whichever benchmark runs first starts the fixture, before its timed loop.
BENCHMARK(BM_WalkFixtureWindowWithTexts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkFixtureWindowLight)->Unit(benchmark::kMillisecond)->Iterations(3);
