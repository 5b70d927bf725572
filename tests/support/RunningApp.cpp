#include "support/RunningApp.h"

#include "support/TestEnvironment.h"

#include <QFile>

RunningApp::RunningApp() {
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

RunningApp::~RunningApp() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QProcessEnvironment RunningApp::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    return environment;
}

bool RunningApp::start() {
    process_.setProcessEnvironment(environment());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(PARLAVINETTO_APP_PATH), {});
    return process_.waitForStarted(10000);
}

QString RunningApp::output() {
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
}

QStringList RunningApp::lines() {
    return output().split(u'\n');
}

bool RunningApp::waitForLine(const QString& line, std::chrono::milliseconds timeout) {
    return TestEnvironment::waitUntil([&] { return lines().contains(line); }, timeout);
}

bool RunningApp::waitForSequence(const QStringList& sequence, std::chrono::milliseconds timeout) {
    return TestEnvironment::waitUntil(
        [&] {
            qsizetype at = 0;
            for (const QString& line : lines()) {
                if (at < sequence.size() && line == sequence[at]) {
                    ++at;
                }
            }
            return at == sequence.size();
        },
        timeout);
}

int RunningApp::runAgain(const QStringList& arguments, const QString& workingFolder, int timeoutMs) {
    QProcess second;
    second.setProcessEnvironment(environment());
    if (!workingFolder.isEmpty()) {
        second.setWorkingDirectory(workingFolder);
    }
    second.start(QStringLiteral(PARLAVINETTO_APP_PATH), arguments);
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished(5000);
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}
