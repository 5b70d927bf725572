#pragma once

// The real application binary started for a test: on the session's display, with the test's
// home folders, a runtime folder of its own (so its single-instance socket is the test's own),
// and the output collected. `runAgain` starts a second copy with arguments, as a user would.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

class RunningApp {
public:
    RunningApp();
    ~RunningApp();

    // For this start and the later ones: sets a variable of the environment, or removes it.
    void setEnvironmentVariable(const QString& name, const std::optional<QString>& value);
    // Shows the application's own windows to the accessibility bus (call before start), so that a
    // test can read and drive them (see AccessibleControls).
    void showToAccessibility() {
        setEnvironmentVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    bool start();
    // Starts the application shown to the accessibility bus and, once it has launched, opens its
    // settings window as a user would (a second start with parlavinetto://settings); true once the
    // window is shown.
    bool startWithSettingsOpen();
    qint64 processId() const { return process_.processId(); }
    // Sends the signal to the running application; false when it is not running.
    bool sendSignal(int signalNumber);
    // Waits for the application to end: its exit code, or -1 when a signal ended it or it is still
    // running after the timeout.
    int waitForExit(std::chrono::milliseconds timeout);
    // Waits until the output holds the line; true when it does.
    bool waitForLine(const QString& line, std::chrono::milliseconds timeout);
    // Waits until the lines appear in this order after `from` (an index into lines()).
    bool waitForSequence(const QStringList& sequence, std::chrono::milliseconds timeout, qsizetype from = 0);
    QStringList lines();
    QString output();
    bool isRunning() const { return process_.state() == QProcess::Running; }
    // Runs a second start with the arguments from `workingFolder`; its exit code, or -1 when it
    // did not end within the timeout.
    int runAgain(const QStringList& arguments, const QString& workingFolder = {}, int timeoutMs = 10000);
    // Starts another copy of the program in the same environment and returns without waiting for
    // it, as `parlavinetto &` does; its output is merged and kept in the process. With a processor
    // number it runs on that processor alone (copies that share one take turns at random points).
    std::unique_ptr<QProcess> startCopy(int processor = -1) const;

    // A line the application's logger writes: "[parlavinetto] " and the message.
    static QString loggedLine(const QString& message);
    // Whether the display shows a window with exactly this title.
    static bool windowIsShown(const QString& title);
    // How many windows of the application the display shows (an open popup menu is one).
    int visibleWindowCount() const;
    // Right-clicks the application's icon in the session's status area, which opens its menu.
    bool rightClickStatusIcon() const;

private:
    QProcessEnvironment environment() const;

    QTemporaryDir runtime_;
    std::map<QString, std::optional<QString>> environmentChanges_;
    QProcess process_;
    QString output_;
};
