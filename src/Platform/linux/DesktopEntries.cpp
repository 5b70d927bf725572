/*
 * Scans the XDG application folders for desktop entries and settles which identifier an
 * application goes by. The folder list sets the precedence for both scans, the one that fills a
 * menu and the one that matches a window, and each file they look into passes through the same
 * small parser. No result is cached, so each scan walks the folders and reads the files again. The
 * identifier lookup works without the disk: it takes an entry id and window class names and
 * consults a constant table first.
 */
#include "Platform/linux/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QTextStream>

namespace {

// Desktop entry ids and window classes (lower case) of applications known by another identifier.
const QHash<QString, QString>& knownIdentifiers() {
    // Keys must be lower case, because applicationIdentifier lowers its input before the lookup; a
    // key with a capital letter would never match. That is also why "com.google.chrome" has a row
    // of its own: it brings back the capital in "com.google.Chrome".
    static const QHash<QString, QString> table = {
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-stable"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("com.google.chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-beta"), QStringLiteral("com.google.Chrome.beta")},
        {QStringLiteral("google-chrome-unstable"), QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("org.chromium.chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("com.brave.browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("brave-browser-beta"), QStringLiteral("com.brave.Browser.beta")},
        {QStringLiteral("brave-browser-nightly"), QStringLiteral("com.brave.Browser.nightly")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-stable"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-beta"), QStringLiteral("com.microsoft.edgemac.Beta")},
        {QStringLiteral("microsoft-edge-dev"), QStringLiteral("com.microsoft.edgemac.Dev")},
        {QStringLiteral("opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("opera-beta"), QStringLiteral("com.operasoftware.OperaNext")},
        {QStringLiteral("opera-developer"), QStringLiteral("com.operasoftware.OperaDeveloper")},
        {QStringLiteral("vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("vivaldi-stable"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox-nightly"), QStringLiteral("org.mozilla.nightly")},
        {QStringLiteral("firefox-developer-edition"), QStringLiteral("org.mozilla.firefoxdeveloperedition")},
        {QStringLiteral("firefoxdeveloperedition"), QStringLiteral("org.mozilla.firefoxdeveloperedition")},
        {QStringLiteral("spotify"), QStringLiteral("com.spotify.client")},
        {QStringLiteral("com.spotify.client"), QStringLiteral("com.spotify.client")},
        {QStringLiteral("notion"), QStringLiteral("notion.id")},
        {QStringLiteral("notion-app"), QStringLiteral("notion.id")},
        {QStringLiteral("jetbrains-idea"), QStringLiteral("com.jetbrains.intellij")},
        {QStringLiteral("jetbrains-idea-ce"), QStringLiteral("com.jetbrains.intellij.ce")},
    };
    return table;
}

// Tries the most specific key first. With the locale "de_CH" and the key "Name" the order is
// "Name[de_CH]", "Name[de]", "Name". An empty value counts as missing, so the search goes on to
// the next candidate; the result is empty when none has text.
QString localizedKey(const QHash<QString, QString>& values, const QString& key) {
    const QString locale = QLocale().name(); // e.g. "de_CH"
    const QString language = locale.section(u'_', 0, 0);
    for (const QString& candidate : {key + u'[' + locale + u']', key + u'[' + language + u']', key}) {
        const auto found = values.constFind(candidate);
        if (found != values.constEnd() && !found->isEmpty()) {
            return *found;
        }
    }
    return {};
}

} // namespace

QStringList desktopEntryFolders() {
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A variable that is set but empty is treated like an unset one, here and for XDG_DATA_DIRS
    // below.
    if (dataHome.isEmpty()) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    folders.append(dataHome + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    // Empty parts are skipped because "/a::/b" would otherwise add "/applications" at the file
    // system root.
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        folders.append(dir + QStringLiteral("/applications"));
    }
    return folders;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    QHash<QString, QString> values;
    bool inMainGroup = false;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header, such as "[Desktop Action new-window]", ends the main group,
            // so the Name or Icon of an action can't overwrite that of the application.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A position of -1 means there is no "=", and 0 means there is no key before it; both
        // lines are skipped.
        if (!inMainGroup || line.startsWith(u'#') || equals <= 0) {
            continue;
        }
        // Only the first "=" separates, so "Exec=env A=1 app" gives the value "env A=1 app". When
        // a key occurs twice, the later line wins.
        values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    // This also turns away files without a main group, since their Type is empty.
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application")) {
        return std::nullopt;
    }
    DesktopEntry entry;
    // Only the last suffix is removed: "org.mozilla.firefox.desktop" gives "org.mozilla.firefox",
    // where baseName() would stop at "org".
    entry.id = QFileInfo(path).completeBaseName();
    entry.path = QFileInfo(path).absoluteFilePath();
    entry.name = localizedKey(values, QStringLiteral("Name"));
    entry.icon = values.value(QStringLiteral("Icon"));
    entry.startupWMClass = values.value(QStringLiteral("StartupWMClass"));
    // A missing key reads as an empty string, which leaves the entry shown; only the exact text
    // "true" hides it.
    entry.shownInMenus = values.value(QStringLiteral("NoDisplay")) != QLatin1String("true") &&
                         values.value(QStringLiteral("Hidden")) != QLatin1String("true");
    return entry;
}

std::vector<DesktopEntry> installedDesktopEntries() {
    std::vector<DesktopEntry> entries;
    QSet<QString> seenIds;
    for (const QString& folder : desktopEntryFolders()) {
        const QDir root(folder);
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The desktop file id: the path below the folder with "/" turned into "-".
            const QString fileId = root.relativeFilePath(path).replace(u'/', u'-');
            if (seenIds.contains(fileId)) {
                continue;
            }
            // The id is recorded before the file is read. An entry that is hidden or fails to
            // parse therefore still blocks files of the same id in later folders, which is how a
            // user's own copy can take a system entry out of the menu.
            seenIds.insert(fileId);
            auto entry = readDesktopEntry(path);
            if (entry && entry->shownInMenus && !entry->name.isEmpty()) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    return entries;
}

// A StartupWMClass match ends the search at once, while an id match is only remembered, since a
// later file may still match by class. So a class match in the last folder beats an id match in
// the first. Unlike the menu list, this search also considers entries that menus hide.
std::optional<DesktopEntry> findDesktopEntry(const QString& instanceName, const QString& className) {
    if (instanceName.isEmpty() && className.isEmpty()) {
        return std::nullopt;
    }
    std::optional<DesktopEntry> byId;
    for (const QString& folder : desktopEntryFolders()) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const auto entry = readDesktopEntry(files.next());
            if (!entry) {
                continue;
            }
            // Without the test for empty, an entry that has no StartupWMClass would equal an empty
            // class or instance name and be returned for the wrong window.
            if (!entry->startupWMClass.isEmpty() &&
                (entry->startupWMClass == className || entry->startupWMClass == instanceName)) {
                return entry;
            }
            // The first id match is kept, so the more important folder wins among equals.
            if (!byId && (entry->id.compare(className, Qt::CaseInsensitive) == 0 ||
                          entry->id.compare(instanceName, Qt::CaseInsensitive) == 0)) {
                byId = entry;
            }
        }
    }
    return byId;
}

// The table is asked for the desktop id, then the class, then the instance name. For example, no
// desktop id and the class "Google-chrome" give "com.google.Chrome". When no row matches, the
// desktop id or else the class is returned with its letter case unchanged; the instance name
// serves only for the table, so alone and unknown it gives none.
std::optional<QString> applicationIdentifier(const std::optional<QString>& desktopId,
                                             const QString& instanceName, const QString& className) {
    const auto& known = knownIdentifiers();
    for (const QString& key : {desktopId.value_or(QString()), className, instanceName}) {
        const auto found = known.constFind(key.toLower());
        if (!key.isEmpty() && found != known.constEnd()) {
            return *found;
        }
    }
    if (desktopId && !desktopId->isEmpty()) {
        return *desktopId;
    }
    if (!className.isEmpty()) {
        return className;
    }
    return std::nullopt;
}
