// Start-up as a user sees it, on the test session's display: from starting the process until its
// icon is embedded in the tray and a right click on the icon opens its menu, which takes the
// running event loop. parlavinetto starts on a returning user's home (onboarding done, the
// speech-detection model in place, every address a closed port on this machine); the baseline
// is a bare Qt tray application (same Qt, same icon, a menu of one item) started the same way,
// right after or right before it (the order alternates). Then the resident memory of both, idle, 10 s after
// each started. Each home has seen one untimed start first, so no run pays for a first launch.

#include "Core/AppSwitches.h"
#include "Foundation/Result.h"
#include "Models/Model.h"
#include "Models/ModelSources.h"
#include "Platform/UserDefaults.h"
#include "ResidentMemory.h"
#include "SummaryReporter.h"
#include "TrayProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto idleAfter = 10s;

// A home of its own and a private runtime folder, for the program and everything it starts.
class ProgramHome {
public:
    ProgramHome() {
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return home_.path(); }
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString home = home_.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        return environment;
    }

private:
    QTemporaryDir home_;
    QTemporaryDir runtime_;
};

// What a returning user's start finds: onboarding done and the speech-detection model downloaded,
// so nothing is fetched; the download addresses lead nowhere all the same.
bool prepareReturningUser(const ProgramHome& home) {
    const QString config = home.path() + QStringLiteral("/.config/parlavinetto");
    const QString support = home.path() + QStringLiteral("/.local/share/parlavinetto");
    if (!QDir().mkpath(config) || !QDir().mkpath(support) ||
        !QFile::copy(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL),
                     support + u'/' + Model::vadV1().fileName())) {
        return false;
    }
    UserDefaults defaults(config + QStringLiteral("/defaults.json"));
    const QString nowhere = QStringLiteral("http://127.0.0.1:9/");
    return AppSwitches::completedOnboarding.write(true, defaults) &&
           ModelSourceKeys::modelFileServerAddress.write(nowhere, defaults) &&
           ModelSourceKeys::modelHubAddress.write(nowhere, defaults);
}

double residentMegabytes(qint64 pid) {
    const double kib = residentKiB(pid);
    return kib < 0 ? -1 : kib / 1024.0;
}

// One start of a tray program, kept running until it is stopped.
class TrayProgram {
public:
    TrayProgram(QString program, const ProgramHome& home) : program_(std::move(program)) {
        process_.setProcessEnvironment(home.environment());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
    }
    ~TrayProgram() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Milliseconds from the start until the icon's menu opened, or what went wrong.
    Result<double, QString> startUntilMenuOpens(TrayProbe& probe) {
        const QString name = QFileInfo(program_).fileName();
        started_ = Clock::now();
        process_.start(program_, {});
        if (!process_.waitForStarted(10000)) {
            return fail(name + QStringLiteral(" did not start"));
        }
        const auto pid = pid_t(process_.processId());
        std::optional<xcb_window_t> icon;
        while (!(icon = probe.embeddedIcon(pid))) {
            if (!keepWaiting()) {
                return fail(name + QStringLiteral(": no icon in the tray"));
            }
        }
        probe.rightClick(*icon);
        while (!probe.showsMenu(pid)) {
            if (!keepWaiting()) {
                return fail(name + QStringLiteral(": a right click on the icon opened no menu"));
            }
        }
        const double milliseconds =
            std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        probe.pressEscape();
        while (probe.showsMenu(pid)) {
            if (!keepWaiting()) {
                return fail(name + QStringLiteral(": Escape did not close the menu"));
            }
        }
        return milliseconds;
    }

    // The resident memory once the program has run idle for `idleAfter` since its start.
    double idleResidentMegabytes() {
        std::this_thread::sleep_until(started_ + idleAfter);
        return residentMegabytes(process_.processId());
    }

private:
    // Waits a moment between two looks at the display, reading this process's own display
    // connection meanwhile (left unread, it kept the programs' menus from opening); false once
    // the program has ended or a minute has passed.
    bool keepWaiting() {
        QCoreApplication::processEvents();
        return !process_.waitForFinished(3) && Clock::now() - started_ < 60s;
    }

    QString program_;
    QProcess process_;
    Clock::time_point started_;
};

// The two homes, each with one untimed start behind it.
struct Homes {
    explicit Homes(TrayProbe& probe) {
        if (!prepareReturningUser(ours)) {
            failure = QStringLiteral("could not prepare the returning user's home");
            return;
        }
        TrayProgram oursProgram(QStringLiteral(PARLAVINETTO_APP_PATH), ours);
        TrayProgram bareProgram(QStringLiteral(PARLAVINETTO_BARE_TRAY_PATH), bare);
        const auto oursStarted = oursProgram.startUntilMenuOpens(probe);
        const auto bareStarted = bareProgram.startUntilMenuOpens(probe);
        failure = !oursStarted ? oursStarted.error() : !bareStarted ? bareStarted.error() : QString();
    }
    ProgramHome ours;
    ProgramHome bare;
    QString failure; // empty once both started
};

void startUntilTheTrayMenuOpens(benchmark::State& state) {
    TrayProbe probe;
    if (!probe.ok()) {
        state.SkipWithError("needs the test session's display with a tray and XTest");
        return;
    }
    static Homes homes(probe);
    if (!homes.failure.isEmpty()) {
        state.SkipWithError(homes.failure.toStdString().c_str());
        return;
    }
    double oursTotal = 0, bareTotal = 0, oursMemory = 0, bareMemory = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        TrayProgram ours(QStringLiteral(PARLAVINETTO_APP_PATH), homes.ours);
        TrayProgram bare(QStringLiteral(PARLAVINETTO_BARE_TRAY_PATH), homes.bare);
        // Which program starts first alternates.
        Result<double, QString> oursMs = fail(QString()), bareMs = fail(QString());
        if (oursFirst) {
            oursMs = ours.startUntilMenuOpens(probe);
            bareMs = bare.startUntilMenuOpens(probe);
        } else {
            bareMs = bare.startUntilMenuOpens(probe);
            oursMs = ours.startUntilMenuOpens(probe);
        }
        oursFirst = !oursFirst;
        if (!oursMs || !bareMs) {
            state.SkipWithError((!oursMs ? oursMs.error() : bareMs.error()).toStdString().c_str());
            return;
        }
        oursTotal += oursMs.value();
        bareTotal += bareMs.value();
        oursMemory += ours.idleResidentMegabytes();
        bareMemory += bare.idleResidentMegabytes();
        state.SetIterationTime(oursMs.value() / 1000.0);
    }
    const double runs = double(state.iterations());
    reportSummaryRow(state,
                     "Start-up until the tray icon's menu opens, against a bare Qt tray application [ms]",
                     oursTotal / runs, bareTotal / runs);
    reportSummaryRow(state, "Idle resident memory 10 s after start, against a bare Qt tray application [MB]",
                     oursMemory / runs, bareMemory / runs);
}

} // namespace

BENCHMARK(startUntilTheTrayMenuOpens)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
