#pragma once

// The files that keepUnreadableFileAside made of `path`, as full paths, in no particular order,
// and what they hold.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

inline QStringList keptAsideFiles(const QString& path) {
    const QFileInfo info(path);
    QStringList found;
    const QDir folder = info.dir();
    for (const QString& name :
         folder.entryList({info.fileName() + QStringLiteral(".*.bak")}, QDir::Files | QDir::Hidden)) {
        found << folder.filePath(name);
    }
    return found;
}

inline QList<QByteArray> keptAsideContents(const QString& path) {
    QList<QByteArray> contents;
    for (const QString& kept : keptAsideFiles(path)) {
        QFile file(kept);
        contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return contents;
}
