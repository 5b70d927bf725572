/*
 * Checks how desktop entry files are found and read, and how an application gets its identifier.
 * The fixture sets up two places for entries, the user's own directory and a temporary system
 * directory announced through XDG_DATA_DIRS, and tests write small files there before they call
 * the functions. An entry in the user's directory takes precedence over a system one with the same
 * id. The identifier test needs no files and works on names alone.
 */
#include "Platform/linux/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDirs.isValid());
        // Replaces the system directories of the machine, so entries installed there cannot affect
        // the results. It has to be set before the functions under test look for entries.
        qputenv("XDG_DATA_DIRS", dataDirs.path().toUtf8());
        // This directory lies outside dataDirs and is not removed with it, so files written here
        // can still be present in later tests.
        home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/applications");
        system = dataDirs.path() + QStringLiteral("/applications");
        QDir().mkpath(home);
        // Also creates the applications directory above it. The subdirectory is there to show that
        // entries are found below the top level too.
        QDir().mkpath(system + QStringLiteral("/vendor"));
    }
    void TearDown() override { qunsetenv("XDG_DATA_DIRS"); }

    // Returns nothing because ASSERT_TRUE can only be used in a function without a result. The
    // file is closed when it goes out of scope, so the contents are on disk before the caller goes
    // on to read them.
    static void write(const QString& path, const QByteArray& contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir dataDirs;
    QString home;
    QString system;
};

TEST_F(DesktopEntriesTest, EntryIsFoundByStartupClassThenById) {
    // The id of this entry is "notes-app", without the subdirectory. The instance name "notes"
    // used below does not equal it, so only StartupWMClass can lead here. Name[xx] and the Name in
    // the action's group are there to be ignored.
    write(system + QStringLiteral("/vendor/notes-app.desktop"),
          "[Desktop "
          "Entry]\nType=Application\nName=Notes\nName[xx]=Notizen\nIcon=notes\nStartupWMClass=NotesWindow\n"
          "[Desktop Action new]\nName=New note\n");
    write(system + QStringLiteral("/chromium.desktop"), "[Desktop Entry]\nType=Application\nName=Chromium\n");
    // Without a Type the entry is not valid, so the lookup below finds nothing although its
    // StartupWMClass matches.
    write(system + QStringLiteral("/broken.desktop"),
          "[Desktop Entry]\nName=No type\nStartupWMClass=Broken\n");
    write(home + QStringLiteral("/chromium.desktop"),
          "# the user's own copy wins\n[Desktop Entry]\nType=Application\nName=My Chromium\n");

    const auto notes = findDesktopEntry(QStringLiteral("notes"), QStringLiteral("NotesWindow"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->id, QStringLiteral("notes-app"));
    EXPECT_EQ(notes->name, QStringLiteral("Notes")) << "the action's Name must not replace the entry's";
    EXPECT_EQ(notes->icon, QStringLiteral("notes"));

    // Neither copy has a StartupWMClass, so the match comes from the id, and of the two files with
    // that id the user's is returned.
    const auto chromium = findDesktopEntry(QStringLiteral("chromium"), QStringLiteral("Chromium"));
    ASSERT_TRUE(chromium);
    EXPECT_EQ(chromium->name, QStringLiteral("My Chromium"));
    EXPECT_EQ(chromium->path, home + QStringLiteral("/chromium.desktop"));

    EXPECT_FALSE(findDesktopEntry(QStringLiteral("broken"), QStringLiteral("Broken")));
    EXPECT_FALSE(findDesktopEntry(QStringLiteral("unknown"), QStringLiteral("Unknown")));
    // Empty names match nothing, not even the entries above that have no StartupWMClass.
    EXPECT_FALSE(findDesktopEntry(QString(), QString()));
}

TEST_F(DesktopEntriesTest, NameFollowsTheLocale) {
    // de_CH has no name of its own and falls back to that of the language, de. The name for fr_CA
    // exists but is empty, so it counts as missing and the plain Name is used, as for en_US.
    write(system + QStringLiteral("/editor.desktop"),
          "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nName[fr_CA]=\n");
    // Holds the current default locale, which belongs to the whole process and is put back at the
    // end so that later tests do not read names in fr_CA.
    const QLocale previous;
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {{"de_CH", "Bearbeiter"}, {"en_US", "Editor"}, {"fr_CA", "Editor"}};
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        const auto entry = readDesktopEntry(system + QStringLiteral("/editor.desktop"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, QLatin1String(c.name)) << c.locale;
    }
    QLocale::setDefault(previous);
}

TEST_F(DesktopEntriesTest, InstalledApplicationsAreTheEntriesAMenuShowsOncePerId) {
    struct File {
        QString path;
        QByteArray contents;
    };
    // Each file tests one rule. NoDisplay, a Type other than Application, a missing Name or
    // another file suffix keeps a file out of the list. The user's copy of "removed" is hidden and
    // thereby also takes away the system entry with that id, whereas the user's "browser" takes
    // the place of the system one.
    const File files[] = {
        {system + QStringLiteral("/editor.desktop"), "[Desktop Entry]\nType=Application\nName=Editor\n"},
        {system + QStringLiteral("/vendor/mail.desktop"), "[Desktop Entry]\nType=Application\nName=Mail\n"},
        {system + QStringLiteral("/helper.desktop"),
         "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n"},
        {system + QStringLiteral("/removed.desktop"), "[Desktop Entry]\nType=Application\nName=Removed\n"},
        {home + QStringLiteral("/removed.desktop"),
         "[Desktop Entry]\nType=Application\nName=Removed\nHidden=true\n"},
        {system + QStringLiteral("/browser.desktop"), "[Desktop Entry]\nType=Application\nName=Browser\n"},
        {home + QStringLiteral("/browser.desktop"), "[Desktop Entry]\nType=Application\nName=My Browser\n"},
        {system + QStringLiteral("/link.desktop"), "[Desktop Entry]\nType=Link\nName=A link\n"},
        {system + QStringLiteral("/nameless.desktop"), "[Desktop Entry]\nType=Application\n"},
        {system + QStringLiteral("/notes.txt"), "[Desktop Entry]\nType=Application\nName=Not an entry\n"},
    };
    for (const File& file : files) {
        write(file.path, file.contents);
    }

    QStringList names;
    QStringList paths;
    for (const DesktopEntry& entry : installedDesktopEntries()) {
        names.append(entry.name);
        paths.append(entry.path);
    }
    // The home may hold entries of other tests of this process: only the ones written here count.
    for (const char* shown : {"Editor", "Mail", "My Browser"}) {
        EXPECT_EQ(names.count(QLatin1String(shown)), 1) << shown;
    }
    // The names are compared as a whole, so "My Browser" does not count as "Browser", which would
    // only appear if the system copy were listed as well.
    for (const char* notShown : {"Helper", "Removed", "Browser", "A link", "Not an entry"}) {
        EXPECT_FALSE(names.contains(QLatin1String(notShown))) << notShown;
    }
    EXPECT_TRUE(paths.contains(home + QStringLiteral("/browser.desktop")));
    EXPECT_TRUE(paths.contains(system + QStringLiteral("/vendor/mail.desktop")));
    // This entry has no name to look for, so its absence is checked by path.
    EXPECT_FALSE(paths.contains(system + QStringLiteral("/nameless.desktop")));
}

TEST(ApplicationIdentifierTest, KnownApplicationsKeepTheirIdentifiers) {
    struct Case {
        // No value means that no desktop entry was found for the window, which leaves the instance
        // and class names to go by.
        std::optional<QString> desktopId;
        const char* instance;
        const char* className;
        std::optional<QString> expected;
    };
    // A known application gets a fixed identifier, whether it is recognised by its desktop id or,
    // without one, by its window's names, as for "google-chrome-unstable". An id that is not
    // translated is used as it stands, like org.gnome.TextEditor. Without an id the class name
    // serves, so xterm yields "XTerm", and if the names are empty too there is no identifier.
    const std::vector<Case> cases = {
        {QStringLiteral("chromium"), "chromium", "Chromium", QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("google-chrome"), "google-chrome", "Google-chrome",
         QStringLiteral("com.google.Chrome")},
        {std::nullopt, "google-chrome-unstable", "Google-chrome-unstable",
         QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("firefox-esr"), "Navigator", "firefox-esr", QStringLiteral("org.mozilla.firefox")},
        {std::nullopt, "spotify", "Spotify", QStringLiteral("com.spotify.client")},
        {QStringLiteral("vivaldi-stable"), "vivaldi-stable", "Vivaldi-stable",
         QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("org.gnome.TextEditor"), "gnome-text-editor", "Gnome-text-editor",
         QStringLiteral("org.gnome.TextEditor")},
        {std::nullopt, "xterm", "XTerm", QStringLiteral("XTerm")},
        {std::nullopt, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(applicationIdentifier(c.desktopId, QLatin1String(c.instance), QLatin1String(c.className)),
                  c.expected);
    }
}

} // namespace
