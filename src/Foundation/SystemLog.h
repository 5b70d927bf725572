#pragma once

// The system's log. Logging writes its tagged info and error messages here as well as to
// standard output. Implementations must accept calls from any thread and never fail loudly:
// a write the log cannot take is dropped.

#include <QString>

enum class SystemLogType { info, error };

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual bool isEnabled(SystemLogType type) const = 0;
    virtual void write(SystemLogType type, const QString& message) = 0;
};
