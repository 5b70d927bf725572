#pragma once

// The crash and error reporter. It is started at launch only when the user allows error
// logging; until then captured errors go nowhere. Implementations accept calls from any thread
// and never fail back to the caller.

#include <QString>

struct CrashReporterOptions {
    QString reportAddress; // where reports are sent; empty keeps them in the local log
    bool debugOutput = false;
    double traceSampleRate = 1.0;
    bool appHangTracking = false;
};

// What the application hands over about a caught error.
struct CapturedError {
    QString domain;
    qint64 code = 0;
    QString description;
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void start(const CrashReporterOptions& options) = 0;
    virtual bool isStarted() const = 0;
    virtual void capture(const CapturedError& error) = 0;
};
