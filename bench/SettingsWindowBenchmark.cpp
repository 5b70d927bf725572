// Opening the settings window the first time: from the request until the window has painted,
// with the real managers of a launched application (platform doubles) on an empty home, on the
// Configuration page with its advanced groups (the page with the most controls). The baseline is
// an empty window of the same size shown until its first paint in the same run. It needs a
// widget application: run it alone (--benchmark_filter=SettingsWindow), offscreen or on a display.

#include "Views/Settings/ConfigurationModel.h"
#include "Views/Settings/SettingsWindow.h"
#include "WidgetApplication.h"
#include "support/AppDelegateRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Waits until the window has been painted once; the milliseconds since `timer` started.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget& window) { window.installEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted_ = true;
        }
        return false;
    }

private:
    bool painted_ = false;
};

double openUntilPainted(const std::function<std::unique_ptr<QWidget>()>& open) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> window = open();
    FirstPaint paint(*window);
    if (!window->isVisible()) {
        window->show();
    }
    while (!paint.painted() && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    window.reset();
    QApplication::processEvents();
    return elapsed;
}

void BM_SettingsWindowOpenToFirstPaint(benchmark::State& state) {
    if (!ensureWidgetApplication(state, "--benchmark_filter=SettingsWindow")) {
        return;
    }
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    ConfigurationModel::showAdvancedFeatures.write(true);
    AppDelegateRig rig;
    rig.launch();
    AppDelegate& delegate = *rig.delegate;
    const auto settings = [&] {
        auto window = std::make_unique<SettingsWindow>(SettingsContext{
            delegate.audioManager(), delegate.keyboardManager(), delegate.modeManager(),
            delegate.settingsManager(), delegate.modelManager(), delegate.historyManager(),
            delegate.updaterManager(), delegate.launchOnLogin(),
            [](const QString&) { return Result<void, QString>(); }, [] {}, DesktopActions::system()});
        window->view()->selection().setSelectedTabID(QStringLiteral("configuration"));
        window->present();
        return std::unique_ptr<QWidget>(std::move(window));
    };
    const auto empty = [] {
        auto window = std::make_unique<QWidget>();
        window->resize(SettingsWindow::wantedSize.boundedTo(QSize(750, 700)));
        return window;
    };
    double windowTotal = 0;
    double baselineTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        windowTotal += openUntilPainted(settings);
        baselineTotal += openUntilPainted(empty);
        ++runs;
    }
    state.counters["window_ms"] = windowTotal / runs;
    state.counters["empty_window_ms"] = baselineTotal / runs;
    state.counters["ratio"] = baselineTotal > 0 ? windowTotal / baselineTotal : 0;
}

BENCHMARK(BM_SettingsWindowOpenToFirstPaint)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
