#include "Foundation/ErrorReporting.h"

#include "Core/AppSwitches.h"

#include <mutex>

namespace {
std::mutex reporterMutex;
std::shared_ptr<CrashReporter> installedReporter;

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

void startErrorReporting(const UserDefaults& defaults) {
    if (!AppSwitches::errorLoggingEnabled.read(defaults)) {
        return;
    }
    if (const auto reporter = currentReporter()) {
        CrashReporterOptions options;
        options.reportAddress = QStringLiteral(PARLAVINETTO_CRASH_REPORT_ADDRESS);
        options.debugOutput = false;
        options.traceSampleRate = 1.0;
        options.appHangTracking = false;
        reporter->start(options);
    }
}
