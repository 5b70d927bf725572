/*
 * Switches on accessibility in each application that comes to the front, unless it is excluded.
 * start handles the current one and starts activationWatch_, whose ticks run checkFrontmost; a
 * changed process ID leads through applicationActivated to enable. That tries once directly and
 * then hands over to retry. The delayed calls use this object as their context, so Qt drops them
 * when it is destroyed.
 */
#include "Context/AXEnablerService.h"

#include "Context/ApplicationFamilies.h"
#include "Context/AxAttributeAccess.h"
#include "Context/ContextServices.h"
#include "Context/StandardOutput.h"

AXEnablerService::AXEnablerService(QObject* parent) : QObject(parent) {
    activationWatch_.setInterval(activationPollInterval);
    connect(&activationWatch_, &QTimer::timeout, this, &AXEnablerService::checkFrontmost);
}

// An empty result means unknown, for instance without a backend, and is different from off.
std::optional<bool> AXEnablerService::isDesktopAccessibilityOn() {
    const auto backend = sharedAxBackend();
    return backend ? backend->isAccessibilityEnabled() : std::nullopt;
}

bool AXEnablerService::turnDesktopAccessibilityOn() {
    const auto backend = sharedAxBackend();
    if (!backend) {
        return false;
    }
    if (backend->isAccessibilityEnabled() == true) {
        return true;
    }
    // The state is read back after setting it, so true means the backend reports it as on. An
    // unknown state counts as not on, here and in the test above.
    return backend->setAccessibilityEnabled(true) && backend->isAccessibilityEnabled() == true;
}

void AXEnablerService::start() {
    const auto workspace = sharedWorkspace();
    const auto front = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (front) {
        // Noted before the watch starts, so the first tick does not enable the same application
        // again.
        frontmostPid_ = front->processIdentifier;
        enable(*front);
    }
    activationWatch_.start();
}

void AXEnablerService::checkFrontmost() {
    const auto workspace = sharedWorkspace();
    const auto front = workspace ? workspace->frontmostApplication() : std::nullopt;
    const std::optional<qint64> pid = front ? std::optional<qint64>(front->processIdentifier) : std::nullopt;
    // Two empty values are equal, so nothing happens while no application is in front. Losing the
    // front application is recorded too, which makes its return count as a new activation.
    if (pid == frontmostPid_) {
        return;
    }
    frontmostPid_ = pid;
    if (front) {
        applicationActivated(*front);
    }
}

void AXEnablerService::applicationActivated(const RunningApplication& app) {
    enable(app);
}

void AXEnablerService::enable(const RunningApplication& app) {
    if (tryEnable(app)) {
        return;
    }
    // An application that has just started may not answer yet. retry begins at attempt 1 and
    // schedules another only while attempt + 1 is below 10, so it makes up to nine tries, about
    // 0.5 to 4.5 seconds after the direct one. `app` is captured by value because the caller's
    // object may be gone by then.
    QTimer::singleShot(500, this, [this, app] { retry(10, 0.5, 1, [this, app] { return tryEnable(app); }); });
}

void AXEnablerService::retry(qint64 maxAttempts, double interval, qint64 attempt,
                             std::function<bool()> action) {
    if (action()) {
        return;
    }
    if (attempt + 1 < maxAttempts) {
        QTimer::singleShot(int(interval * 1000), this, [this, maxAttempts, interval, attempt, action] {
            retry(maxAttempts, interval, attempt + 1, action);
        });
    }
}

bool AXEnablerService::tryEnable(const RunningApplication& app) {
    // Returning true here means "nothing left to do", which keeps enable from scheduling retries.
    if (isExcludedFromAccessibilityEnabling(app)) {
        return true;
    }
    const auto backend = sharedAxBackend();
    const AXUIElement element = backend ? backend->createApplication(app.processIdentifier) : nullptr;
    AxAccess::setAttribute(element, QStringLiteral("AXManualAccessibility"), true);
    // The result of setting the attribute is not used; success is judged by whether the
    // application gives its role when asked.
    const bool answered = AxAccess::attribute<QString>(element, QStringLiteral("AXRole")).has_value();
    printLine(QStringLiteral("AXEnablerService: ") +
              (answered ? QStringLiteral("enabled") : QStringLiteral("failed to enable")) +
              QStringLiteral(" AX on ") + app.bundleIdentifier.value_or(QStringLiteral("<nil>")));
    return answered;
}
