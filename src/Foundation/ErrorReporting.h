#pragma once

// Hands caught errors to the crash reporter. The reporter is installed at start-up and started
// only when the user allows error logging; reporting to an unstarted reporter sends nothing.

#include "Foundation/CrashReporter.h"

#include <memory>
#include <system_error>

void setCrashReporter(std::shared_ptr<CrashReporter> reporter);

void reportError(const CapturedError& error);
void reportError(const std::error_code& error);

// Starts the installed reporter with the options; does nothing when none is installed.
void startCrashReporter(const CrashReporterOptions& options);
