#pragma once

// A web browser of the distribution (Chromium or Firefox), started for a test the way a desktop
// starts it: without any flag that forces its accessibility on, with a new empty profile in a
// temporary folder, and with the settings that keep it off the network (no background
// connections, updates, telemetry, sync or first-run pages), so that it only loads the pages the
// test serves on 127.0.0.1. Chromium gets --no-sandbox only when the test runs as root, where it
// does not start otherwise. Ends the browser when the object goes away.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class DesktopBrowser {
public:
    enum class Kind { chromium, firefox };

    // The installed executable; empty when the browser is not installed.
    static QString executable(Kind kind);
    static const char* name(Kind kind);

    explicit DesktopBrowser(Kind kind);
    ~DesktopBrowser();
    DesktopBrowser(const DesktopBrowser&) = delete;
    DesktopBrowser& operator=(const DesktopBrowser&) = delete;

    bool start(const QString& address);
    qint64 processId() const { return process_.processId(); }
    // Whether its window is the active one; activates it when not (a window manager may keep a
    // new window, or another test's window, in front).
    bool inFront() const;

private:
    void writeFirefoxPreferences() const;

    Kind kind_;
    QTemporaryDir profile_;
    QProcess process_;
};
