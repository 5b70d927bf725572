/*
 * Holds the one installed crash reporter and passes errors and the start call on to it; while none
 * is installed, both do nothing.
 */
#include "Foundation/ErrorReporting.h"

#include <mutex>

namespace {
std::mutex reporterMutex;
std::shared_ptr<CrashReporter> installedReporter;

// Returns a shared copy so that the mutex is free again before the reporter is called. A slow
// capture then holds up no other thread, and a reporter replaced meanwhile lives until the call is
// done.
std::shared_ptr<CrashReporter> currentReporter() {
    std::lock_guard lock(reporterMutex);
    return installedReporter;
}
} // namespace

void setCrashReporter(std::shared_ptr<CrashReporter> reporter) {
    std::lock_guard lock(reporterMutex);
    installedReporter = std::move(reporter);
}

void reportError(const CapturedError& error) {
    if (const auto reporter = currentReporter()) {
        reporter->capture(error);
    }
}

void reportError(const std::error_code& error) {
    reportError(CapturedError{QString::fromUtf8(error.category().name()), error.value(),
                              QString::fromStdString(error.message())});
}

void startCrashReporter(const CrashReporterOptions& options) {
    if (const auto reporter = currentReporter()) {
        reporter->start(options);
    }
}
