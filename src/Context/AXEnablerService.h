#pragma once

// Asks the frontmost application, and every application that becomes active afterwards, to
// switch its accessibility on (the attribute "AXManualAccessibility"), and checks that it then
// answers an accessibility read; an application that does not is tried again, 0.5 s apart, ten
// times in all. Each try prints one line on standard output. Nothing in the application starts
// the service. Main thread only.
//
// The desktop tells no one when another application becomes active, so the service looks at the
// frontmost application every `activationPollInterval` and takes a change for an activation.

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
