/*
 * Writes through QSaveFile, where the target changes only on commit, so every earlier return
 * leaves the old file as it was. The second function moves an unreadable file out of the way of
 * the next write.
 */
#include "Core/AtomicFile.h"

#include "Core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

Result<void, QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(file.errorString());
    }
    if (file.write(bytes) != bytes.size()) {
        // Taken before cancelWriting, which replaces the error text with its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit()) {
        return fail(file.errorString());
    }
    return {};
}

QString keepUnreadableFileAside(const QString& path, const QString& reason) {
    const QString backupPath = path + QStringLiteral(".bak");
    // QFile::rename does not overwrite, so an older backup has to go first.
    QFile::remove(backupPath);
    if (!QFile::rename(path, backupPath)) {
        logError(QStringLiteral("Could not read %1 (%2) and could not keep it aside").arg(path, reason));
        return {};
    }
    logError(QStringLiteral("Could not read %1 (%2); kept it as %3").arg(path, reason, backupPath));
    return backupPath;
}
