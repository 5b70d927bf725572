// Start-up of the real application on the session's display (it needs DISPLAY with a status
// area): the time from starting the process until launching has finished and the idle status
// image shows, and the resident memory one second later, idle with no model loaded. The
// baseline is a second start that only hands a URL to the running instance and exits: the cost
// of starting a Qt program on this display at all. Targets: under 0.5 s and under 80 MB.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Session {
    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString path = home.path();
        environment.insert(QStringLiteral("HOME"), path);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        return environment;
    }
};

bool waitForOutput(QProcess& process, const QByteArray& line, QByteArray& seen, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!seen.contains(line)) {
        if (timer.elapsed() > timeoutMs || process.state() != QProcess::Running) {
            return false;
        }
        process.waitForReadyRead(20);
        seen += process.readAll();
    }
    return true;
}

double residentMegabytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

void startToIdleStatusItem(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs DISPLAY with a status area");
        return;
    }
    static int argc = 1;
    static char name[] = "parlavinetto_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> application =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
    double totalStart = 0, totalBaseline = 0, totalResident = 0;
    int runs = 0;
    for (auto _ : state) {
        Session session;
        QFile::setPermissions(session.runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess app;
        app.setProcessEnvironment(session.environment());
        app.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        app.start(QStringLiteral(PARLAVINETTO_APP_PATH), {});
        app.waitForStarted(10000);
        QByteArray seen;
        if (!waitForOutput(app, "Launch finished", seen, 30000) ||
            !waitForOutput(app, "Status image Icon", seen, 30000)) {
            state.SkipWithError("the application did not finish launching");
            app.kill();
            app.waitForFinished();
            return;
        }
        const double started = timer.elapsed() / 1000.0;
        QThread::msleep(1000);
        const double resident = residentMegabytes(app.processId());

        QProcess second;
        second.setProcessEnvironment(session.environment());
        timer.restart();
        second.start(QStringLiteral(PARLAVINETTO_APP_PATH), {QStringLiteral("parlavinetto://nothing")});
        second.waitForFinished(30000);
        const double baseline = timer.elapsed() / 1000.0;

        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished();
        }
        state.SetIterationTime(started);
        totalStart += started;
        totalBaseline += baseline;
        totalResident += resident;
        ++runs;
    }
    state.counters["start_s"] = totalStart / runs;
    state.counters["bare_qt_start_s"] = totalBaseline / runs;
    state.counters["start/bare_qt_start"] = totalStart / totalBaseline;
    state.counters["idle_rss_MB"] = totalResident / runs;
}

BENCHMARK(startToIdleStatusItem)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
