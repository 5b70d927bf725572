#pragma once

// Writing files the application reads back: the bytes go to a temporary file beside the target,
// which then replaces it, so a crash or a full disk never leaves half a file. A file that cannot
// be parsed is kept aside under a ".bak" name rather than overwritten.

#include "Core/Result.h"

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` atomically; the error text describes what failed.
Result<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

// Renames an unreadable file to "<path>.bak" (replacing an older one) and logs why; returns the
// new path, or an empty string when even the rename failed.
QString keepUnreadableFileAside(const QString& path, const QString& reason);
