/*
 * Runs the application as a child process and lets a test follow it through its output, exit code
 * and windows. Environment changes are stored and laid over the system environment at every start,
 * so the main process, runAgain and startCopy share the same runtime folder and variables. Output
 * is drained into one growing text whenever output() is called, and the waiting methods poll that
 * text. Window searches and clicks are done by the xdotool program.
 */
#include "support/RunningApp.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <csignal>

RunningApp::RunningApp() {
    // Owner-only access (0700) is what the XDG base directory specification asks of a runtime
    // folder.
    QFile::setPermissions(runtime_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

RunningApp::~RunningApp() {
    if (process_.state() != QProcess::NotRunning) {
        // Asks politely first and kills after 10 seconds. Waiting here lets the process end before
        // the runtime folder, a member, is removed with this object.
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QProcessEnvironment RunningApp::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform chosen for the test program itself, such as offscreen, must not carry over to the
    // application.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    // Applied last, so a test can override even the two settings above; an empty value removes the
    // variable.
    for (const auto& [name, value] : environmentChanges_) {
        if (value) {
            environment.insert(name, *value);
        } else {
            environment.remove(name);
        }
    }
    return environment;
}

void RunningApp::setEnvironmentVariable(const QString& name, const std::optional<QString>& value) {
    environmentChanges_[name] = value;
}

bool RunningApp::start() {
    process_.setProcessEnvironment(environment());
    // Puts standard error into the same stream, so output() sees both.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(PARLAVINETTO_APP_PATH), {});
    return process_.waitForStarted(10000);
}

bool RunningApp::sendSignal(int signalNumber) {
    // Without the check, a process that is not running would give process id 0, and kill with 0
    // signals the test's own process group.
    return isRunning() && ::kill(pid_t(process_.processId()), signalNumber) == 0;
}

bool RunningApp::startWithSettingsOpen() {
    using namespace std::chrono_literals;
    showToAccessibility();
    // The chain stops at the first failure, so the second start happens after the first copy has
    // logged its launch. The limits add up to 100 seconds: 10 + 60 + 10 + 20.
    return start() && waitForLine(loggedLine(QStringLiteral("Launch finished")), 60s) &&
           runAgain({QStringLiteral("parlavinetto://settings")}) == 0 &&
           TestEnvironment::waitUntil([] { return windowIsShown(QStringLiteral("Settings")); }, 20s);
}

int RunningApp::waitForExit(std::chrono::milliseconds timeout) {
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked first.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(int(timeout.count()))) {
        return -1;
    }
    output();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString RunningApp::output() {
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
}

QStringList RunningApp::lines() {
    // The last item is the line still being written, or empty after a line break.
    return output().split(u'\n');
}

bool RunningApp::waitForLine(const QString& line, std::chrono::milliseconds timeout) {
    return TestEnvironment::waitUntil([&] { return lines().contains(line); }, timeout);
}

bool RunningApp::waitForSequence(const QStringList& sequence, std::chrono::milliseconds timeout,
                                 qsizetype from) {
    // Each poll matches again from the start, and other lines may lie in between: for A, B the
    // output A, X, B moves `at` through 1, 1, 2 and succeeds, while B, A stops at 1.
    return TestEnvironment::waitUntil(
        [&] {
            qsizetype at = 0;
            for (const QString& line : lines().mid(from)) {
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

std::unique_ptr<QProcess> RunningApp::startCopy(int processor) const {
    auto copy = std::make_unique<QProcess>();
    copy->setProcessEnvironment(environment());
    copy->setProcessChannelMode(QProcess::MergedChannels);
    if (processor < 0) {
        copy->start(QStringLiteral(PARLAVINETTO_APP_PATH), {});
    } else {
        // taskset replaces itself with the program, so the QProcess holds the program's own
        // process id.
        copy->start(QStringLiteral("taskset"), {QStringLiteral("-c"), QString::number(processor),
                                                QStringLiteral(PARLAVINETTO_APP_PATH)});
    }
    return copy;
}

QString RunningApp::loggedLine(const QString& message) {
    return QStringLiteral("[parlavinetto] ") + message;
}

bool RunningApp::windowIsShown(const QString& title) {
    QProcess search;
    // xdotool reads the name as a regular expression; the anchors keep longer titles that contain
    // this one from matching.
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^") + title + u'$'});
    return search.waitForFinished(5000) && search.exitCode() == 0 && !search.readAll().trimmed().isEmpty();
}

int RunningApp::visibleWindowCount() const {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(processId())});
    search.waitForFinished(5000);
    const QByteArray windows = search.readAllStandardOutput().trimmed();
    // xdotool prints one window id per line. Splitting empty output would still give one item,
    // hence the separate zero.
    return windows.isEmpty() ? 0 : int(windows.split('\n').size());
}

bool RunningApp::rightClickStatusIcon() const {
    // The icon is the application's window that carries the bare program name; its other windows
    // have titles of their own.
    QProcess click;
    // The commands are chained: %1 stands for the first window found, the pointer moves to 5,5
    // inside it, and button 3 is the right one.
    click.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(processId()), QStringLiteral("--name"), QStringLiteral("^parlavinetto$"),
                 QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("%1"),
                 QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("click"), QStringLiteral("3")});
    return click.waitForFinished(5000) && click.exitCode() == 0;
}
