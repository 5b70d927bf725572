/*
 * Keeps one temporary folder, made on first use and shared by the functions here, where an input
 * written under a used name replaces the earlier file.
 */
#include "FuzzFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString scratchFolder() {
    static const QTemporaryDir folder;
    return folder.path();
}

QString scratchFile(const QString& name, const uint8_t* data, size_t size) {
    const QString path = scratchFolder() + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    return path;
}

void clearScratchFolder() {
    QDir folder(scratchFolder());
    // Without NoDotAndDotDot the loop would also reach the folder's parent; Hidden brings in dot
    // files.
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFileInfo(folder.filePath(entry)).isDir() ? (void)QDir(folder.filePath(entry)).removeRecursively()
                                                  : (void)folder.remove(entry);
    }
}
