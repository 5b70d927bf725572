/*
 * Hands the crash reporter a fixed set of options, but only when the stored error-logging switch
 * reads as on; otherwise nothing is started.
 */
#include "Core/ErrorReportingStart.h"

#include "Core/AppSwitches.h"
#include "Foundation/ErrorReporting.h"

void startErrorReporting(const UserDefaults& defaults) {
    if (!AppSwitches::errorLoggingEnabled.read(defaults)) {
        return;
    }
    CrashReporterOptions options;
    options.reportAddress = QStringLiteral(PARLAVINETTO_CRASH_REPORT_ADDRESS);
    options.debugOutput = false;
    options.traceSampleRate = 1.0;
    options.appHangTracking = false;
    startCrashReporter(options);
}
