/*
 * Builds the text of the program's desktop entry and registers it as the handler of its URL
 * scheme. The text functions only turn strings into strings; installURLHandler reads the current
 * state, passes it through them and writes the results. The entry is written before mimeapps.list,
 * so a failure there never leaves a new default that names an entry not written.
 */
#include "Platform/linux/DesktopEntryFile.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace DesktopEntryFile {

// Escapes in layers whose order matters: first the characters special inside quotes, then percent
// signs, then the quotes around it, and last each backslash doubled for the entry's own string
// format. For example /opt/a$b becomes /opt/a\$b, then "/opt/a\$b", and finally "/opt/a\\$b".
QString quoteExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument has to be written as "" or it would vanish from the command line.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        needsQuotes = needsQuotes || reserved.contains(c);
    }
    QString escaped;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            escaped += u'\\';
        }
        escaped += c;
    }
    // A literal percent sign is written twice in any Exec argument.
    escaped.replace(QStringLiteral("%"), QStringLiteral("%%"));
    QString result = needsQuotes ? QStringLiteral("\"") + escaped + QStringLiteral("\"") : escaped;
    // The entry itself escapes backslashes once more in string values.
    result.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return result;
}

QString applicationEntry(const QString& executable, const QStringList& mimeTypes, bool withFileArgument) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=parlavinetto\n"
                                  "Comment=Dictation in the status area\nIcon=audio-input-microphone\n");
    // The field code is added after quoting, which would turn it into a literal "%%u".
    text += QStringLiteral("Exec=") + quoteExecArgument(executable) +
            (withFileArgument ? QStringLiteral(" %u") : QString()) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    if (!mimeTypes.isEmpty()) {
        text += QStringLiteral("MimeType=") + mimeTypes.join(u';') + QStringLiteral(";\nNoDisplay=true\n");
    }
    return text;
}

QString withDefaultHandler(const QString& mimeappsText) {
    const QString line = schemeMimeType + u'=' + entryName;
    QStringList lines = mimeappsText.split(u'\n');
    // Text ending in a newline splits into a last empty piece. Dropping it keeps the result from
    // growing by a blank line on each run, so writeIfChanged can see that nothing changed. Empty
    // text leaves no lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == QStringLiteral("[Default Applications]")) {
            section = i;
            break;
        }
    }
    if (section < 0) {
        if (!lines.isEmpty()) {
            lines << QString();
        }
        lines << QStringLiteral("[Default Applications]") << line;
        return lines.join(u'\n') + u'\n';
    }
    qsizetype end = section + 1;
    // The search stops at the next group header, so the same key under another group, such as
    // "[Added Associations]", is left alone.
    while (end < lines.size() && !lines[end].trimmed().startsWith(u'[')) {
        if (lines[end].trimmed().startsWith(schemeMimeType + u'=')) {
            lines[end] = line;
            return lines.join(u'\n') + u'\n';
        }
        ++end;
    }
    // The group exists but lacks the key, so the line goes directly below the header.
    lines.insert(section + 1, line);
    return lines.join(u'\n') + u'\n';
}

namespace {

// Equal content counts as success without a write, so repeated installs leave the file untouched.
bool writeIfChanged(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
        return true;
    }
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        logError(QStringLiteral("Could not create the folder of ") + path);
        return false;
    }
    if (const auto written = writeFileAtomically(path, bytes); !written) {
        logError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + written.error());
        return false;
    }
    return true;
}

} // namespace

bool installURLHandler(const QString& executable) {
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/applications/");
    const QStringList types{schemeMimeType};
    if (!writeIfChanged(applications + entryName, applicationEntry(executable, types, true).toUtf8())) {
        return false;
    }
    const QString mimeapps = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/mimeapps.list");
    // With no mimeapps.list yet this stays empty, and the new file holds just the group and our
    // line.
    QString current;
    if (QFile file(mimeapps); file.open(QIODevice::ReadOnly)) {
        current = QString::fromUtf8(file.readAll());
    }
    return writeIfChanged(mimeapps, withDefaultHandler(current).toUtf8());
}

} // namespace DesktopEntryFile
