#pragma once

// The application's desktop entry: the text of a ".desktop" file that starts the program (with
// the Exec line quoted as the desktop entry rules require), and its installation as the handler
// of the "parlavinetto" URL scheme in the user's applications folder and mimeapps.list.

#include <QString>
#include <QStringList>

namespace DesktopEntryFile {

inline const QString schemeMimeType = QStringLiteral("x-scheme-handler/parlavinetto");
inline const QString entryName = QStringLiteral("parlavinetto.desktop");

// An Exec argument quoted by the desktop entry rules.
QString quoteExecArgument(const QString& argument);
// The entry's text; with `withFileArgument` the Exec line ends in " %u".
QString applicationEntry(const QString& executable, const QStringList& mimeTypes, bool withFileArgument);
// mimeapps.list text with the scheme's default set to our entry, everything else kept.
QString withDefaultHandler(const QString& mimeappsText);

// Writes "$XDG_DATA_HOME/applications/parlavinetto.desktop" and the default handler in
// "$XDG_CONFIG_HOME/mimeapps.list" when they differ from what is there; false on a failed write.
bool installURLHandler(const QString& executable);

} // namespace DesktopEntryFile
