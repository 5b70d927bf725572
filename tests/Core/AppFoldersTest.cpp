/*
 * Checks where the application folder lives, how its subfolders are created, how it moves to
 * another base, and the file helpers for listing, deleting and saving JSON. The folder is named
 * parlavinetto and lies below a base taken from a stored default, or below the documents folder
 * when no usable value is stored. Asking for a subfolder creates what is missing, so the move
 * tests do that first, then call moveAppFolder and compare the stored base with the files on disk.
 * Two of the move tests replace single file steps through FolderMoveSteps to imitate a move
 * between file systems.
 */
#include "Core/AppFolders.h"

#include "Core/FileOperations.h"
#include "Foundation/Logging.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TestFiles::readFile;
using TestFiles::writeFile;

class AppFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // A base stored by an earlier test would otherwise redirect this one into a scratch folder
        // that is already gone.
        UserDefaults::standard().removeValue(AppFolderKeys::appFolderDirectory.name());
    }

    QString scratchPath(const QString& name) const { return scratch.filePath(name); }

    // The captured text is the return value, so the work hands its own result out through a
    // variable it captures by reference.
    static std::string capturedStdout(const std::function<void()>& work) {
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }

    // Each test has its own temporary folder, which is removed together with the fixture.
    QTemporaryDir scratch;
};

TEST_F(AppFoldersTest, DefaultsToTheDocumentsFolderAndCreatesOnFirstSubfolder) {
    const QString expected = TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto");
    EXPECT_EQ(appFolderPath(), expected);
    EXPECT_EQ(appFolderURL(), expected);
    EXPECT_FALSE(QFileInfo::exists(expected)) << "asking for the folder creates nothing yet";

    // Asking for a subfolder is what creates the application folder, along with the subfolder
    // itself.
    const auto settings = appSubfolderURL(QStringLiteral("settings"));
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings.value(), expected + QStringLiteral("/settings"));
    EXPECT_TRUE(QFileInfo(settings.value()).isDir());
}

TEST_F(AppFoldersTest, ChosenBaseThatDoesNotExistIsCreated) {
    // None of the three levels exists yet, so the whole chain has to be created.
    const QString base = scratchPath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(base));
    const auto modes = appSubfolderURL(QStringLiteral("modes"));
    ASSERT_TRUE(modes.ok());
    EXPECT_EQ(modes.value(), base + QStringLiteral("/parlavinetto/modes"));
    EXPECT_TRUE(QFileInfo(modes.value()).isDir());
}

TEST_F(AppFoldersTest, StoredValueOfAnotherTypeReadsAsTheDocumentsFolder) {
    // Writes through the untyped store, because the key's own write takes a path. A number cannot
    // be read as a path, and the default applies.
    ASSERT_TRUE(UserDefaults::standard().setValue(AppFolderKeys::appFolderDirectory.name(), 42));
    EXPECT_EQ(appFolderBaseURL(), TestEnvironment::documentsFolder());
}

TEST_F(AppFoldersTest, SubfolderNamesMustStayInsideTheApplicationFolder) {
    // An empty name and a single dot would mean the application folder itself, two dots its
    // parent, and a slash would allow a path of several levels.
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        const auto folder = appSubfolderURL(QString::fromLatin1(name));
        ASSERT_FALSE(folder.ok()) << name;
        EXPECT_EQ(folder.error().kind, FileUtilityError::invalidFolderName);
    }
    // This is where ../escape would have ended up, directly in the documents folder.
    EXPECT_FALSE(QFileInfo::exists(TestEnvironment::documentsFolder() + QStringLiteral("/escape")));
}

TEST_F(AppFoldersTest, BaseThatCannotBeCreatedGivesNoFolder) {
    // A regular file stands where a parent folder is needed, so creating the base fails whatever
    // permissions the test runs with.
    writeFile(scratchPath(QStringLiteral("plainfile")), "x");
    ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(scratchPath(QStringLiteral("plainfile/base"))));
    std::optional<QString> folder;
    const std::string out = capturedStdout([&] { folder = appFolderURL(); });
    EXPECT_FALSE(folder.has_value());
    EXPECT_NE(out.find("ERROR: Failed to create app folder: "), std::string::npos) << out;
    // The same failure comes back in another form here: the missing application folder becomes an
    // error kind instead of an empty optional.
    const auto sub = appSubfolderURL(QStringLiteral("settings"));
    ASSERT_FALSE(sub.ok());
    EXPECT_EQ(sub.error().kind, FileUtilityError::appDirectoryFolderNotFoundError);
}

TEST_F(AppFoldersTest, MoveToAnEmptyFolderMovesEverything) {
    const auto recordings = appSubfolderURL(QStringLiteral("recordings"));
    ASSERT_TRUE(recordings.ok());
    writeFile(recordings.value() + QStringLiteral("/1700000000/result.txt"), "hello");
    // Taken before the move, because appFolderPath follows the stored base and gives the new place
    // afterwards.
    const QString oldFolder = appFolderPath();
    const QString target = scratchPath(QStringLiteral("target"));
    // The chosen folder has to exist beforehand; a missing one makes the move fail, as a later
    // test shows.
    QDir().mkpath(target);

    ASSERT_TRUE(moveAppFolder(target).ok());

    EXPECT_EQ(AppFolderKeys::appFolderDirectory.read(), target);
    EXPECT_EQ(appFolderPath(), target + QStringLiteral("/parlavinetto"));
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    const auto moved = appSubfolderURL(QStringLiteral("recordings"));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(readFile(moved.value() + QStringLiteral("/1700000000/result.txt")), "hello");
}

TEST_F(AppFoldersTest, MoveToAFolderWithAnApplicationFolderAdoptsIt) {
    const auto modes = appSubfolderURL(QStringLiteral("modes"));
    ASSERT_TRUE(modes.ok());
    writeFile(modes.value() + QStringLiteral("/default.json"), "old");
    const QString target = scratchPath(QStringLiteral("existing"));
    // The target already has an application folder, so the move only switches the stored base to
    // it. Nothing is copied or merged, and the old folder keeps its files.
    writeFile(target + QStringLiteral("/parlavinetto/modes/other.json"), "there");

    ASSERT_TRUE(moveAppFolder(target).ok());

    EXPECT_EQ(AppFolderKeys::appFolderDirectory.read(), target);
    EXPECT_EQ(readFile(modes.value() + QStringLiteral("/default.json")), "old") << "the old folder stays";
    EXPECT_EQ(readFile(target + QStringLiteral("/parlavinetto/modes/other.json")), "there");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/parlavinetto/modes/default.json")));
}

TEST_F(AppFoldersTest, FailedMoveChangesNothing) {
    ASSERT_TRUE(appSubfolderURL(QStringLiteral("settings")).ok());
    const QString before = appFolderPath();
    // Neither this folder nor its parent exists, so there is no place to move to.
    const QString unreachable = scratchPath(QStringLiteral("missing/parent"));

    Result<void, QString> result;
    const std::string out = capturedStdout([&] { result = moveAppFolder(unreachable); });

    EXPECT_FALSE(result.ok());
    EXPECT_NE(out.find("ERROR: An error occurred while moving the app folder: "), std::string::npos) << out;
    // The setting had no value before the call and must still have none, not even the default
    // written out explicitly.
    EXPECT_FALSE(AppFolderKeys::appFolderDirectory.isStored());
    EXPECT_EQ(appFolderPath(), before);
    EXPECT_TRUE(QFileInfo(before + QStringLiteral("/settings")).isDir());
}

TEST_F(AppFoldersTest, MovesThatCannotWorkAreRefusedAndChangeNothing) {
    const auto settings = appSubfolderURL(QStringLiteral("settings"));
    ASSERT_TRUE(settings.ok());
    writeFile(settings.value() + QStringLiteral("/settings.json"), "{}");
    const QString before = appFolderPath();
    writeFile(scratchPath(QStringLiteral("plainfile")), "x");
    // The chosen folder itself is fine, but a regular file already has the name that the
    // application folder needs.
    writeFile(scratchPath(QStringLiteral("blocked/parlavinetto")), "a file in the way");
    struct Case {
        QString chosen;
        const char* reason;
    };
    // The last case chooses a folder inside the application folder, which would make the folder
    // its own descendant.
    const Case cases[] = {
        {scratchPath(QStringLiteral("plainfile")), "is not a folder"},
        {scratchPath(QStringLiteral("blocked")), "is a file, not a folder"},
        {before + QStringLiteral("/settings"), "cannot be moved into itself"},
    };
    for (const Case& c : cases) {
        Result<void, QString> result;
        const std::string out = capturedStdout([&] { result = moveAppFolder(c.chosen); });
        ASSERT_FALSE(result.ok()) << c.chosen.toStdString();
        EXPECT_TRUE(result.error().contains(QString::fromUtf8(c.reason))) << result.error().toStdString();
        EXPECT_NE(out.find("An error occurred while moving the app folder: "), std::string::npos) << out;
        EXPECT_FALSE(AppFolderKeys::appFolderDirectory.isStored());
        // Every refusal must leave the files as they were, which also gives the next case the same
        // starting point.
        EXPECT_EQ(readFile(before + QStringLiteral("/settings/settings.json")), "{}");
    }
    EXPECT_EQ(readFile(scratchPath(QStringLiteral("blocked/parlavinetto"))), "a file in the way");
}

// The real steps, except that the application folder itself cannot be renamed, as across file
// systems; `removing` runs before the old folder goes.
FolderMoveSteps acrossFileSystems(
    const QString& appFolder, std::function<void()> removing = [] {}) {
    // The lambdas below keep copies of the real steps and the folder path, since they are called
    // after this function has returned.
    FolderMoveSteps real = FolderMoveSteps::fileSystem();
    return {[real, appFolder](const QString& from, const QString& to) {
                // Only a rename that starts at exactly this path fails; other renames are carried
                // out. The error is the one a rename between two file systems gives, so the move
                // has to copy and remove instead.
                return from == appFolder ? std::make_error_code(std::errc::cross_device_link)
                                         : real.rename(from, to);
            },
            real.copy,
            [real, appFolder, removing](const QString& path) {
                // The callback runs just before the real removal, while the old folder is still
                // complete.
                if (path == appFolder) {
                    removing();
                }
                return real.remove(path);
            }};
}

TEST_F(AppFoldersTest, AMoveWhoseNewPlaceCannotBeStoredGoesBack) {
    const auto recordings = appSubfolderURL(QStringLiteral("recordings"));
    ASSERT_TRUE(recordings.ok());
    writeFile(recordings.value() + QStringLiteral("/1700000000/result.txt"), "hello");
    const QString before = appFolderPath();
    struct Case {
        const char* name;
        FolderMoveSteps steps;
    };
    // Both ways of moving must be undone: a renamed folder goes back, and a finished copy is
    // removed again. The second case also relies on the first, since its steps are tied to the
    // original path.
    const Case cases[] = {{"on one file system", FolderMoveSteps::fileSystem()},
                          {"across file systems", acrossFileSystems(before)}};
    for (const Case& c : cases) {
        const QString target = scratchPath(QString::fromUtf8(c.name));
        QDir().mkpath(target);
        Result<void, QString> result;
        std::string out;
        bool stored = true;
        // The base cannot be saved inside this block, so the move fails after the files have a new
        // place. Whether a value is stored is also read here, while the defaults are still
        // unwritable.
        TestEnvironment::withUnwritableDefaults([&] {
            out = capturedStdout([&] { result = moveAppFolder(target, c.steps); });
            stored = AppFolderKeys::appFolderDirectory.isStored();
        });

        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(stored) << c.name << ": the next start would look for the folder where it no longer is";
        EXPECT_EQ(appFolderPath(), before) << c.name;
        EXPECT_EQ(readFile(before + QStringLiteral("/recordings/1700000000/result.txt")), "hello")
            << c.name << out;
        // Hidden entries are included, so a partial copy under a dotted name would be noticed too.
        EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.name;
    }
}

TEST_F(AppFoldersTest, AcrossFileSystemsTheNewPlaceIsStoredBeforeTheOldFolderGoes) {
    ASSERT_TRUE(appSubfolderURL(QStringLiteral("settings")).ok());
    const QString target = scratchPath(QStringLiteral("target"));
    QDir().mkpath(target);
    QByteArray storedWhileRemoving;
    // Reads the defaults file from disk instead of asking the running store, because the next
    // start will see only what has reached the file.
    const auto steps = acrossFileSystems(
        appFolderPath(), [&] { storedWhileRemoving = readFile(UserDefaults::standard().filePath()); });

    ASSERT_TRUE(moveAppFolder(target, steps).ok());

    // A crash while the old folder is being removed must find the whole copy on the next start.
    EXPECT_TRUE(storedWhileRemoving.contains(QFile::encodeName(target))) << storedWhileRemoving.toStdString();
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/parlavinetto/settings")).isDir());
}

TEST_F(AppFoldersTest, SupportFolderIsUnderTheDataHome) {
    const QString folder = applicationSupportFolderURL();
    EXPECT_EQ(folder, TestEnvironment::home() + QStringLiteral("/.local/share/parlavinetto"));
    // The call creates the folder as well as naming it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(AppFoldersTest, ListingSkipsHiddenEntriesAndReportsMissingFolders) {
    const QString folder = scratchPath(QStringLiteral("list"));
    writeFile(folder + QStringLiteral("/b.json"), "{}");
    writeFile(folder + QStringLiteral("/a.json"), "{}");
    writeFile(folder + QStringLiteral("/.hidden"), "");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // The files were written with b before a, so the expected list also shows sorting by name.
    // Entries are full paths, and subfolders are included.
    EXPECT_EQ(contentsOfDirectory(folder),
              (QStringList{folder + QStringLiteral("/a.json"), folder + QStringLiteral("/b.json"),
                           folder + QStringLiteral("/sub")}));

    const QString missing = scratchPath(QStringLiteral("nothing-here"));
    // The placeholder entry shows that the call really returned an empty list and did not leave
    // the variable untouched.
    QStringList listed{QStringLiteral("sentinel")};
    const std::string out = capturedStdout([&] { listed = contentsOfDirectory(missing); });
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_NE(out.find("ERROR: Could not get contents of directory " + missing.toStdString() + " "),
              std::string::npos)
        << out;
}

TEST_F(AppFoldersTest, DeletingAFolderNeverFollowsLinks) {
    const QString outside = scratchPath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    const QString doomed = scratchPath(QStringLiteral("doomed"));
    writeFile(doomed + QStringLiteral("/file.txt"), "x");
    // The link inside the doomed folder leads to a folder outside it. Deletion must remove the
    // link itself and not descend through it.
    ASSERT_TRUE(QFile::link(outside, doomed + QStringLiteral("/link")));

    EXPECT_TRUE(deleteFile(doomed));
    EXPECT_FALSE(QFileInfo::exists(doomed));
    EXPECT_EQ(readFile(outside + QStringLiteral("/keep.txt")), "keep");
}

TEST_F(AppFoldersTest, SaveJsonKeepsMemberOrderAndReplacesAtomically) {
    const QString path = scratchPath(QStringLiteral("value.json"));
    // The path already has other content, which the save must replace completely.
    writeFile(path, "previous");
    nlohmann::ordered_json value;
    value["zeta"] = 1;
    value["alpha"] = "two";
    ASSERT_TRUE(saveJSON(value, path).ok());
    // zeta stays ahead of alpha, so members are written in insertion order and not sorted. The
    // indent is two spaces, and no line break follows the closing brace.
    EXPECT_EQ(readFile(path), "{\n  \"zeta\": 1,\n  \"alpha\": \"two\"\n}");
    // Hidden files are listed too, so a temporary file left behind by the save would appear here.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("value.json")});

    // Saving does not create missing parent folders; it reports an error.
    EXPECT_FALSE(saveJSON(value, scratchPath(QStringLiteral("no/such/folder/value.json"))).ok());
}

} // namespace
