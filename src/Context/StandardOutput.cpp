/*
 * Writes each line as UTF-8 and flushes it at once.
 */
#include "Context/StandardOutput.h"

#include <cstdio>

void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stdout, "%s\n", bytes.constData());
    std::fflush(stdout);
}
