#pragma once

// Runs the accessibility fixture window (tests/fixtures/AxFixtureApp.cpp) with AT-SPI on, waits
// until it says it is ready, and ends it when the object goes away.

#include <QProcess>
#include <QStringList>

class AxFixtureProcess {
public:
    explicit AxFixtureProcess(const QStringList& arguments);
    ~AxFixtureProcess();
    AxFixtureProcess(const AxFixtureProcess&) = delete;
    AxFixtureProcess& operator=(const AxFixtureProcess&) = delete;

    // True once the window is shown and the chosen widget has the focus.
    bool waitUntilReady(int milliseconds = 15000);
    qint64 processId() const { return process_.processId(); }
    QString output() const { return output_; }

    // Writes a desktop entry for the fixture into $XDG_DATA_HOME/applications, so that the
    // workspace can name it; returns the entry's path.
    static QString installDesktopEntry(const QString& name);

private:
    QProcess process_;
    QString output_;
};
