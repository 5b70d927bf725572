#pragma once

// Switches accessibility on, for the desktop and for single applications.
//
// The desktop's switch: most applications publish their user interface (what context capture
// reads) only while the desktop's accessibility switch is on. isDesktopAccessibilityOn() tells
// whether it is; turnDesktopAccessibilityOn() turns it on. That changes a setting of the user's
// whole desktop (on Linux its "toolkit-accessibility" setting), which stays on after this
// application quits, so the windows that ask the user (the onboarding's accessibility page, the
// settings) call it only after the user agreed. Firefox shows its contents at once; Qt
// applications, Chromium-family browsers and most others only once they are started again.
//
// Single applications: start() asks the frontmost application, and every application that becomes
// active afterwards, to switch its accessibility on (the attribute "AXManualAccessibility"; on
// Linux, Chromium-family browsers build their accessibility tree when asked for their windows'
// attributes), and checks that it then answers an accessibility read; an application that does not
// is tried again, 0.5 s apart, ten times in all. Each try prints one line on standard output.
// Nothing in the application starts the service.
//
// Main thread only. The desktop tells no one when another application becomes active, so the
// service looks at the frontmost application every `activationPollInterval` and takes a change for
// an activation.

#include "Platform/Workspace.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class AXEnablerService : public QObject {
public:
    static constexpr std::chrono::milliseconds activationPollInterval{500};

    explicit AXEnablerService(QObject* parent = nullptr);

    // Whether the desktop's accessibility switch is on; none when it cannot be read (no
    // accessibility service, or no backend installed).
    static std::optional<bool> isDesktopAccessibilityOn();
    // Turns the desktop's switch on, for every application of the user's desktop, and keeps it on
    // after this application quits: call it only with the user's consent. True when the desktop
    // took the change (or it was on already).
    static bool turnDesktopAccessibilityOn();

    void start();
    void enable(const RunningApplication& app);
    void retry(qint64 maxAttempts, double interval, qint64 attempt, std::function<bool()> action);
    // True when the application needs nothing more: it is left alone, or it answered.
    bool tryEnable(const RunningApplication& app);

    // Called by the activation watch for each application that became active: enable() it.
    void applicationActivated(const RunningApplication& app);

private:
    void checkFrontmost();

    QTimer activationWatch_;
    std::optional<qint64> frontmostPid_;
};
