// Moving to the next onboarding page: from the press until the new page has painted, over all
// seven pages, with the real managers of a launched application (platform doubles) on an empty
// home. The baseline is the same window swapping in an empty page of the same size until it has
// painted, in the same run.

#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "SummaryReporter.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Onboarding/OnboardingWindow.h"
#include "WindowPaint.h"
#include "support/AppDelegateRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

double untilPainted(const std::function<QWidget*()>& change) {
    QElapsedTimer timer;
    timer.start();
    QWidget* shown = change();
    const WindowPaint::FirstPaint paint(*shown);
    while (!paint.painted() && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_OnboardingNextPageToFirstPaint(benchmark::State& state) {
    QTemporaryDir home;
    TestEnvironment::useHome(home.path());
    AppDelegateRig rig;
    rig.launch();
    AppDelegate& delegate = *rig.delegate;
    const OnboardingContext context{
        delegate.modeManager(),
        delegate.modelManager(),
        delegate.audioManager(),
        [] { return true; },
        []() -> Result<void, QString> { return {}; },
        [] { return true; },
        [&delegate] { return delegate.shortcutRegistry().combination(ShortcutName::toggleRecording); },
        [] { return QStringList{QStringLiteral("de-DE")}; },
        [](const QUrl&) {}};

    double pagesTotal = 0;
    double baselineTotal = 0;
    int changes = 0;
    for (auto _ : state) {
        OnboardingWindow window(context);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.present();
        QWidget empty;
        auto* emptyLayout = new QVBoxLayout(&empty);
        QWidget* emptyPage = nullptr;
        for (int page = OnboardingFlow::language; page <= OnboardingFlow::completion; ++page) {
            pagesTotal += untilPainted([&] {
                window.view()->flow().nextPage();
                return window.view()->page();
            });
            baselineTotal += untilPainted([&] {
                delete emptyPage;
                emptyPage = new QWidget;
                emptyPage->setMinimumSize(window.view()->page()->size());
                emptyLayout->addWidget(emptyPage);
                empty.show();
                return emptyPage;
            });
            ++changes;
        }
    }
    reportSummaryRow(state, "Onboarding: the next page until painted, against an empty page [ms]",
                     pagesTotal / changes, baselineTotal / changes);
}

BENCHMARK(BM_OnboardingNextPageToFirstPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
