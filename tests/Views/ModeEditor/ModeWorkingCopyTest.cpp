/*
 * Exercises the editable copy of one mode against a real ModeManager that keeps its modes under a
 * temporary app folder. Edits go in as functions passed to change(), which applies them to the
 * copy, tries to write the result and reports through saved or saveFailed. Saves made directly on
 * the manager play the part of another window and reach the copy through changed. The fixture
 * points the app folder setting at the temporary directory and creates the modes folder before it
 * saves the first mode. The tests then compare what the copy holds with what the manager loads
 * back.
 */
#include "Views/ModeEditor/ModeWorkingCopy.h"

#include "App/AppFolderRelocation.h"
#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Core/SettingsManager.h"
#include "History/HistoryManager.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "support/ScriptedAxManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// While it lives, no file of this process may grow past a few bytes: writes fail as on a full disk.
class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit returns an error instead, which the saving code can report.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = before_;
        // Only the soft limit drops, so the destructor may raise it again without privileges. The
        // tests rely on a mode's file being longer than these 64 bytes.
        tight.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        // Comes after the limit is lifted, so no write can meet the tight limit with the default
        // handler back in place.
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, possibly while the other
    // object still needs them lowered.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

class ModeWorkingCopyTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(base.path()));
        ASSERT_TRUE(QDir().mkpath(base.path() + QStringLiteral("/parlavinetto/modes")));
        original.key = QStringLiteral("email");
        original.name = QStringLiteral("Email");
        ASSERT_TRUE(manager.saveMode(original));
    }

    // The fallback to a default Mode keeps a failed load from dereferencing an empty optional; it
    // shows up in the name comparison.
    QString storedName() { return manager.loadMode(original.key).value_or(Mode()).name; }

    // The edited mode with one prompt example, as its file holds it.
    Mode savedWithAnExample() {
        Mode withExamples = original;
        withExamples.promptExamples = {PromptExample(QStringLiteral("see you"), QStringLiteral("See you."))};
        EXPECT_TRUE(manager.saveMode(withExamples));
        return withExamples;
    }
    // Another mode written, as another window does.
    void writeAnotherMode() {
        Mode other;
        other.key = QStringLiteral("notes");
        other.name = QStringLiteral("Notes");
        ASSERT_TRUE(manager.saveMode(other));
    }

    QTemporaryDir base;
    ModelManager models;
    ScriptedAxManager ax;
    // Built from models and ax, so it has to be declared after them; it is then also destroyed
    // before them.
    ModeManager manager{models, ax, nullptr};
    Mode original;
};

TEST_F(ModeWorkingCopyTest, EachChangeIsWrittenAndConfirmedOnlyAfterTheWrite) {
    ModeWorkingCopy copy(manager, original);
    QSignalSpy saved(&copy, &ModeWorkingCopy::saved);
    QSignalSpy failed(&copy, &ModeWorkingCopy::saveFailed);
    copy.change([](Mode& mode) { mode.prompt = QStringLiteral("Be brief."); });
    EXPECT_EQ(manager.loadMode(original.key)->prompt, "Be brief.");
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(failed.count(), 0);

    Mode unwritable = original;
    // A key that leads out of the modes folder makes the save fail, while the rest of the mode
    // stays valid.
    unwritable.key = QStringLiteral("../outside");
    ModeWorkingCopy broken(manager, unwritable);
    QSignalSpy brokenSaved(&broken, &ModeWorkingCopy::saved);
    QSignalSpy brokenFailed(&broken, &ModeWorkingCopy::saveFailed);
    broken.change([](Mode& mode) { mode.prompt = QStringLiteral("kept"); });
    EXPECT_EQ(brokenSaved.count(), 0);
    ASSERT_EQ(brokenFailed.count(), 1);
    // The signal's first argument carries the reason, which must have text to show.
    EXPECT_FALSE(brokenFailed.at(0).at(0).toString().isEmpty());
    EXPECT_EQ(broken.mode().prompt, "kept");
}

TEST_F(ModeWorkingCopyTest, AShortNameStaysInTheCopyButIsNeverWritten) {
    ModeWorkingCopy copy(manager, original);
    copy.change([](Mode& mode) { mode.name = QStringLiteral("E"); });
    EXPECT_EQ(copy.mode().name, "E");
    EXPECT_EQ(storedName(), "Email");

    // The copy is still named "E" here. The other fields are written all the same, with the name
    // the file already has: Email plus the new translate setting.
    copy.change([](Mode& mode) { mode.translateToEnglish = true; });
    EXPECT_EQ(storedName(), "Email");
    EXPECT_TRUE(manager.loadMode(original.key)->translateToEnglish);

    copy.change([](Mode& mode) { mode.name = QStringLiteral("Em"); });
    EXPECT_EQ(storedName(), "Em");
}

TEST_F(ModeWorkingCopyTest, AModeChangedElsewhereIsTakenOverNotOverwritten) {
    ModeWorkingCopy copy(manager, original);
    QSignalSpy changed(&copy, &ModeWorkingCopy::changed);

    Mode elsewhere = original;
    elsewhere.activationSites = {QStringLiteral("mail.example.org")};
    ASSERT_TRUE(manager.saveMode(elsewhere));
    EXPECT_EQ(copy.mode().activationSites, QStringList{QStringLiteral("mail.example.org")});
    EXPECT_EQ(changed.count(), 1);

    // The edit has to build on the site just taken over; writing the mode as it was when the copy
    // was made would drop it from the file.
    copy.change([](Mode& mode) { mode.diarize = true; });
    const Mode stored = *manager.loadMode(original.key);
    EXPECT_TRUE(stored.diarize);
    EXPECT_EQ(stored.activationSites, QStringList{QStringLiteral("mail.example.org")});
    // Its own write is not mistaken for a change made elsewhere.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ModeWorkingCopyTest, AnAppFolderTakenOverElsewhereKeepsItsOwnModeFiles) {
    ModeWorkingCopy copy(manager, original);
    QTemporaryDir elsewhere;
    Mode theirs = original;
    theirs.prompt = QStringLiteral("Their own prompt.");
    const QString theirFile = elsewhere.path() + QStringLiteral("/parlavinetto/modes/email.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(theirFile).absolutePath()));
    // Written directly as JSON because the manager still works in the first folder at this point.
    ASSERT_TRUE(saveJSON(theirs.toJson(), theirFile));
    SettingsManager settings;
    HistoryManager history;
    // The new folder already has a mode under the same key. The copy has to pick that one up
    // before the next edit, or diarize would be written together with the first folder's prompt.
    ASSERT_TRUE(
        relocateAppFolder(elsewhere.path(), {[] { return false; }, settings, manager, history, models}));

    copy.change([](Mode& mode) { mode.diarize = true; });
    const Mode stored = *manager.loadMode(original.key);
    EXPECT_TRUE(stored.diarize);
    EXPECT_EQ(stored.prompt, "Their own prompt.")
        << "the editor's copy of the old folder's mode went over it";
}

TEST_F(ModeWorkingCopyTest, AModeWithExamplesIsTakenOverOnlyWhenItsFileChanged) {
    const Mode withExamples = savedWithAnExample();
    ModeWorkingCopy copy(manager, withExamples);
    QSignalSpy changed(&copy, &ModeWorkingCopy::changed);

    writeAnotherMode();
    EXPECT_EQ(changed.count(), 0) << "another mode was written, not this one";
    ASSERT_EQ(copy.mode().promptExamples.size(), 1u);
    // An equal id shows that the copy still holds the very example it started with, not just one
    // with the same text.
    EXPECT_EQ(copy.mode().promptExamples[0].id, withExamples.promptExamples[0].id);

    Mode elsewhere = withExamples;
    elsewhere.promptExamples[0].output = QStringLiteral("See you soon.");
    ASSERT_TRUE(manager.saveMode(elsewhere));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(copy.mode().promptExamples.size(), 1u);
    EXPECT_EQ(copy.mode().promptExamples[0].output, "See you soon.");
}

TEST_F(ModeWorkingCopyTest, AnEditThatCouldNotBeWrittenSurvivesAnotherModeBeingWritten) {
    const Mode withExamples = savedWithAnExample();
    ModeWorkingCopy copy(manager, withExamples);
    QSignalSpy failed(&copy, &ModeWorkingCopy::saveFailed);
    {
        // The inner scope ends right after the edit, so the limit is gone before the later saves,
        // which have to succeed.
        const FileSizeLimit fullDisk;
        copy.change([](Mode& mode) { mode.prompt = QStringLiteral("Answer in one line."); });
    }
    ASSERT_EQ(failed.count(), 1);

    writeAnotherMode();
    EXPECT_EQ(copy.mode().prompt, "Answer in one line.") << "what was typed stays";
    // Writes what the copy holds without a new edit, so the prompt that failed earlier reaches the
    // file now.
    copy.save();
    EXPECT_EQ(manager.loadMode(original.key)->prompt, "Answer in one line.");
}

} // namespace
