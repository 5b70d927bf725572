#pragma once

// The resident memory of a process (VmRSS of /proc/PID/status), in KiB; -1 when it cannot be read.

#include <QtGlobal>

double residentKiB(qint64 processId);
