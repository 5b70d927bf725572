#pragma once

// The system log on Linux: syslog(3), identity "parlavinetto", facility user. Messages are always
// passed as the argument of a "%s" format, never as the format itself.

#include "Foundation/SystemLog.h"

class SyslogSystemLog final : public SystemLog {
public:
    SyslogSystemLog();
    ~SyslogSystemLog() override;
    SyslogSystemLog(const SyslogSystemLog&) = delete;
    SyslogSystemLog& operator=(const SyslogSystemLog&) = delete;

    bool isEnabled(SystemLogType type) const override;
    void write(SystemLogType type, const QString& message) override;
};
