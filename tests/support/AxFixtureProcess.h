#pragma once

// Runs the accessibility fixture window (tests/fixtures/AxFixtureApp.cpp), waits until it says it
// is ready, and ends it when the object goes away. By default its accessibility is forced on, so
// that it is read whatever the desktop's switch says; started `asDesktop`, it is started as a
// desktop starts an application and publishes its interface only when the switch was on.

#include <QProcess>
#include <QStringList>
#include <chrono>

class AxFixtureProcess {
public:
    enum class Accessibility { forcedOn, asDesktop };
    explicit AxFixtureProcess(const QStringList& arguments,
                              Accessibility accessibility = Accessibility::forcedOn);
    ~AxFixtureProcess();
    AxFixtureProcess(const AxFixtureProcess&) = delete;
    AxFixtureProcess& operator=(const AxFixtureProcess&) = delete;

    // True once the window is shown and the chosen widget has the focus.
    bool waitUntilReady(int milliseconds = 15000);
    qint64 processId() const { return process_.processId(); }
    QString output() const { return output_; }
    // With --report: the name field's text as last reported (empty before any report).
    QString reportedText();
    // With --report: runs the event loop until the reported text is no longer `before`, so that
    // this thread answers the fixture's requests (the clipboard's contents) as they arrive; false
    // when `timeout` passes first.
    bool waitForReportOtherThan(const QString& before, std::chrono::milliseconds timeout);

    // Writes a desktop entry for the fixture into $XDG_DATA_HOME/applications, so that the
    // workspace can name it; returns the entry's path.
    static QString installDesktopEntry(const QString& name);

private:
    QProcess process_;
    QString output_;
};
