// Opening the settings window the first time: from the request until the window has painted,
// with the real managers of a launched application (platform doubles) on an empty home, on the
// Configuration page with its advanced groups (the page with the most controls). The baseline is
// an empty window of the same size shown until its first paint in the same run.

#include "SummaryReporter.h"
#include "Views/Settings/ConfigurationModel.h"
#include "Views/Settings/SettingsWindow.h"
#include "WindowPaint.h"
#include "support/AppDelegateRig.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_SettingsWindowOpenToFirstPaint(benchmark::State& state) {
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
        windowTotal += WindowPaint::openUntilPainted(settings);
        baselineTotal += WindowPaint::openUntilPainted(empty);
        ++runs;
    }
    reportSummaryRow(state, "Settings window opened until painted, against an empty window [ms]",
                     windowTotal / runs, baselineTotal / runs);
}

BENCHMARK(BM_SettingsWindowOpenToFirstPaint)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
