/*
 * Scans the status text Linux keeps for a process and returns the number on its VmRSS line.
 */
#include "ResidentMemory.h"

#include <QFile>

double residentKiB(qint64 processId) {
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // "VmRSS:    2048 kB" gives 2048.
            return line.mid(6).trimmed().split(' ').first().toDouble();
        }
    }
    return -1;
}
