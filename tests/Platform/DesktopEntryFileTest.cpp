/*
 * Checks the desktop integration that makes this program the handler of its own link scheme: the
 * quoting of the program path in an Exec line, the edit of the default applications list, and the
 * installation that writes both files. The first two tests compare pure text functions with tables
 * of cases. The last one writes to the user's data and configuration locations and reads the files
 * back.
 */
#include "Platform/linux/DesktopEntryFile.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A file that can't be opened reads as empty, so the checks on its content fail instead of the
// helper.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(DesktopEntryFile, ExecArgumentsAreQuotedByTheEntryRules) {
    struct Case {
        const char* argument;
        const char* quoted;
    };
    // A space, dollar sign or quote puts the argument in quotes. Inside them two rules apply in
    // turn: $ is escaped as \$, and then the backslash is doubled for the entry file, giving \\$
    // in the file. A percent sign would start a field code such as %u, so it is doubled, which
    // needs no quotes.
    const Case cases[] = {
        {"/usr/bin/parlavinetto", "/usr/bin/parlavinetto"},
        {"/opt/my apps/parlavinetto", "\"/opt/my apps/parlavinetto\""},
        {"/opt/100%/p", "/opt/100%%/p"},
        {"/opt/a$b/p", "\"/opt/a\\\\$b/p\""},
        {"/opt/\"q\"/p", "\"/opt/\\\\\"q\\\\\"/p\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopEntryFile::quoteExecArgument(QString::fromUtf8(c.argument)),
                  QString::fromUtf8(c.quoted))
            << c.argument;
    }
}

TEST(DesktopEntryFile, TheDefaultHandlerLineIsAddedOrReplacedAndTheRestKept) {
    const QString line = QStringLiteral("x-scheme-handler/parlavinetto=parlavinetto.desktop");
    struct Case {
        QString before;
        QString after;
    };
    // The cases are an empty file, a file without the section, a section without the line, and a
    // section with another handler. A new section goes at the end after a blank line, a new line
    // goes directly under its heading, and an old handler is replaced rather than listed twice.
    const Case cases[] = {
        {QString(), QStringLiteral("[Default Applications]\n") + line + u'\n'},
        {QStringLiteral("[Added Associations]\ntext/plain=gedit.desktop\n"),
         QStringLiteral("[Added Associations]\ntext/plain=gedit.desktop\n\n[Default Applications]\n") + line +
             u'\n'},
        {QStringLiteral("[Default Applications]\ntext/html=firefox.desktop\n"),
         QStringLiteral("[Default Applications]\n") + line + QStringLiteral("\ntext/html=firefox.desktop\n")},
        {QStringLiteral("[Default Applications]\nx-scheme-handler/parlavinetto=old.desktop\n[Other]\na=b\n"),
         QStringLiteral("[Default Applications]\n") + line + QStringLiteral("\n[Other]\na=b\n")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopEntryFile::withDefaultHandler(c.before), c.after) << c.before.toStdString();
        // The expected text of each case serves as a second input, so repeated installs can't pile
        // up lines.
        EXPECT_EQ(DesktopEntryFile::withDefaultHandler(c.after), c.after)
            << "applying it again changes nothing";
    }
}

TEST(DesktopEntryFile, InstallingWritesTheEntryAndTheDefault) {
    ASSERT_TRUE(DesktopEntryFile::installURLHandler(QStringLiteral("/opt/parla vinetto/bin/parlavinetto")));
    const QString entry = readFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/applications/parlavinetto.desktop"));
    // The line breaks on both sides demand the whole line. The path has a space and is quoted,
    // while %u stays outside the quotes with a single percent sign, since here it is meant as a
    // field code.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/parla vinetto/bin/parlavinetto\" %u\n")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/parlavinetto;\n")));
    const QString mimeapps =
        readFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/mimeapps.list"));
    // Other entries may already be in this file, so only the one line is looked for.
    EXPECT_TRUE(mimeapps.contains(QStringLiteral("x-scheme-handler/parlavinetto=parlavinetto.desktop")));
}

} // namespace
