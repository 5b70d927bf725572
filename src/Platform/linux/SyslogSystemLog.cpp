/*
 * Sends messages to syslog(3) at one of two priorities and answers from the process's log mask
 * whether a type would pass.
 */
#include "Platform/linux/SyslogSystemLog.h"

#include <syslog.h>

namespace {
int priorityOf(SystemLogType type) {
    return type == SystemLogType::info ? LOG_INFO : LOG_ERR;
}
} // namespace

SyslogSystemLog::SyslogSystemLog() {
    openlog("parlavinetto", LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog() {
    closelog();
}

bool SyslogSystemLog::isEnabled(SystemLogType type) const {
    // A mask of 0 changes nothing and just returns the current one.
    const int mask = setlogmask(0);
    return (mask & LOG_MASK(priorityOf(type))) != 0;
}

void SyslogSystemLog::write(SystemLogType type, const QString& message) {
    syslog(priorityOf(type), "%s", message.toUtf8().constData());
}
