/*
 * Runs the settings manager against a real file in a temporary application folder and checks three
 * things after each step: the active settings, the bytes on disk and who was told. The fixture
 * counts the settingsUpdated notifications, while some tests also watch the activeSettingsChanged
 * signal, because a value can change without having been saved. Later tests block the file in
 * different ways, and what load finds then decides whether a save may replace it.
 */
#include "Core/SettingsManager.h"

#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "support/KeptAsideFiles.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        // This has to come before any manager is used, because it leads the settings path into the
        // scratch folder instead of the user's own.
        ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(scratch.path()));
    }
    void TearDown() override {
        // The folder setting lives in the shared defaults, so it is removed before the scratch
        // folder disappears.
        UserDefaults::standard().removeValue(AppFolderKeys::appFolderDirectory.name());
    }

    QString settingsFolder() const { return scratch.filePath(QStringLiteral("parlavinetto/settings")); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("/settings.json"); }

    // Makes the folder first, as no manager may have created it yet, and replaces the file's old
    // content. It avoids the manager, so nothing is announced.
    void writeSettingsFile(const QByteArray& bytes) const {
        QDir().mkpath(settingsFolder());
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray readFile(const QString& path) {
        QFile file(path);
        // Gives an empty array when the file cannot be opened, so a missing file fails a
        // comparison with expected text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int countUpdates() { return updates; }

    // The manager's messages go to standard output. The capture covers only the given work and
    // ends before the text is returned, so calls must not be nested.
    static std::string capturedStdout(const std::function<void()>& work) {
        testing::internal::CaptureStdout();
        work();
        return testing::internal::GetCapturedStdout();
    }

    QTemporaryDir scratch;
    int updates = 0;
    // Declared after the counter its callback changes, so the counter is set up first and still
    // exists when the observation ends with the fixture.
    Observation observation =
        observeNotificationScoped(AppEvent::settingsUpdated, [this](const QVariant&) { ++updates; });
};

TEST_F(SettingsManagerTest, StartsWithTheDefaultAndReadsNothing) {
    SettingsManager manager;
    // The default vocabulary holds one word. This tells the default apart from the empty lists
    // that an unusable file gives.
    EXPECT_EQ(manager.activeSettings().vocabulary, QStringList{QStringLiteral("parlavinetto")});
    EXPECT_TRUE(manager.activeSettings().replacements.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(settingsFolder()));
}

TEST_F(SettingsManagerTest, FirstLoadWritesTheDefaultFile) {
    SettingsManager manager;
    QSignalSpy changes(&manager, &SettingsManager::activeSettingsChanged);

    manager.loadSettings();

    // The exact text is compared: two spaces of indent, vocabulary before replacements and no
    // newline at the end.
    EXPECT_EQ(readFile(settingsFile()).toStdString(), "{\n"
                                                      "  \"vocabulary\": [\n"
                                                      "    \"parlavinetto\"\n"
                                                      "  ],\n"
                                                      "  \"replacements\": []\n"
                                                      "}");
    // A first load creates the file and so counts as an update, whereas loading a file that
    // already exists does not.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.activeSettings(), Settings());
}

TEST_F(SettingsManagerTest, SaveWritesEveryFieldAndLoadReadsItBack) {
    Settings settings;
    // A repeated word, an empty one and one with an umlaut and quotes all have to survive, so
    // saving may not tidy up the list.
    settings.vocabulary = {QStringLiteral("Kubernetes"), QStringLiteral("Kubernetes"), QString(),
                           QStringLiteral("Zürich \"quoted\"")};
    // "$0!" has to come back unchanged, as storing a replacement must not interpret it.
    settings.replacements = {{QStringLiteral("A-1"), QStringLiteral("teh"), QStringLiteral("the")},
                             {QStringLiteral("B-2"), QString(), QStringLiteral("$0!")}};
    SettingsManager manager;
    ASSERT_TRUE(manager.saveSettings(settings).ok());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(manager.activeSettings(), settings);

    const nlohmann::json stored = nlohmann::json::parse(readFile(settingsFile()).toStdString());
    // The comparison of parsed values ignores the order of the keys and the layout, which is why
    // the next check looks at the raw text.
    EXPECT_EQ(stored["replacements"][1], (nlohmann::json{{"id", "B-2"}, {"original", ""}, {"with", "$0!"}}));
    EXPECT_TRUE(readFile(settingsFile()).contains("\n    {\n      \"id\": \"A-1\",\n")) << "pretty-printed";

    // A second manager has nothing in memory, so what it shows can only come from the file.
    SettingsManager reloaded;
    reloaded.loadSettings();
    EXPECT_EQ(reloaded.activeSettings(), settings);
    EXPECT_EQ(updates, 1) << "loading an existing file announces nothing";
}

TEST_F(SettingsManagerTest, MistypedValuesReadLeniently) {
    struct Case {
        const char* json;
        QStringList vocabulary;
        QList<Replacement> replacements;
    };
    // In the vocabulary, numbers and booleans become text, so 4.0 gives "4" and 1e21 gives
    // "1e+21". Null, objects and arrays become empty words that keep their place. Replacement
    // fields are stricter: an id of 5 or a with of true reads as empty, and an entry that is no
    // object gives an empty replacement. A value that is not a list at all gives an empty list.
    const Case cases[] = {
        {R"({"vocabulary": [12, true, null, "word"]})",
         {QStringLiteral("12"), QStringLiteral("true"), QString(), QStringLiteral("word")},
         {}},
        {R"({"vocabulary": [false, -3, 12.5, 4.0, 1e21, {}, [], "x"], "replacements": "none"})",
         {QStringLiteral("false"), QStringLiteral("-3"), QStringLiteral("12.5"), QStringLiteral("4"),
          QStringLiteral("1e+21"), QString(), QString(), QStringLiteral("x")},
         {}},
        {R"({"replacements": [{"id": "a", "original": "teh"}, 7, {"id": 5, "original": "x", "with": "y"},
                              {"id": null, "original": ["x"], "with": true}]})",
         {},
         {{QStringLiteral("a"), QStringLiteral("teh"), QString()},
          {},
          {QString(), QStringLiteral("x"), QStringLiteral("y")},
          {}}},
        {R"({"vocabulary": "word", "replacements": {"id": "a"}, "extra": 1})", {}, {}},
        {R"({})", {}, {}},
    };
    for (const Case& c : cases) {
        writeSettingsFile(c.json);
        SettingsManager manager;
        manager.loadSettings();
        EXPECT_EQ(manager.activeSettings().vocabulary, c.vocabulary) << c.json;
        EXPECT_EQ(manager.activeSettings().replacements, c.replacements) << c.json;
        // Writing back would turn the lenient reading into a loss, for instance of the unknown key
        // "extra".
        EXPECT_EQ(readFile(settingsFile()), QByteArray(c.json)) << "loading never rewrites the file";
    }
    EXPECT_EQ(updates, 0);
}

TEST_F(SettingsManagerTest, FileThatDoesNotParseIsKeptAside) {
    // The brackets balance, so this is valid JSON and only its depth of 50,000 arrays makes it
    // unreadable. It has to be turned down without exhausting the stack.
    const QByteArray deep = "{\"vocabulary\": " + QByteArray(50000, '[') + QByteArray(50000, ']') + "}";
    // The other inputs are cut off, have a list or a string at the top instead of an object, are
    // empty, or contain the byte 0xff, which never occurs in UTF-8.
    for (const QByteArray& broken :
         {QByteArray(R"({"vocabulary": ["a", "b")"), QByteArray("[\"a\"]"), QByteArray("\"text\""),
          QByteArray(""), QByteArray("{\"vocabulary\": [\"\xff\"]}"), deep}) {
        writeSettingsFile(broken);
        SettingsManager manager;
        std::string out = capturedStdout([&] { manager.loadSettings(); });

        // The lists are empty here, without even the default word, while a file that cannot be
        // opened gives the default.
        EXPECT_TRUE(manager.activeSettings().vocabulary.isEmpty()) << broken.toStdString();
        EXPECT_TRUE(manager.activeSettings().replacements.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(settingsFile()));
        // The kept files pile up over the rounds of the loop, so the test looks for this content
        // among them instead of expecting a single file.
        EXPECT_TRUE(keptAsideContents(settingsFile()).contains(broken)) << "the unreadable file is kept";
        EXPECT_NE(out.find("ERROR: Could not read"), std::string::npos) << out;

        Settings next;
        next.vocabulary = {QStringLiteral("fresh")};
        // Once the broken file has been moved aside, its old name is free and saving works without
        // another load.
        ASSERT_TRUE(manager.saveSettings(next).ok());
        EXPECT_TRUE(keptAsideContents(settingsFile()).contains(broken)) << "saving leaves the kept file";
        SettingsManager reloaded;
        reloaded.loadSettings();
        EXPECT_EQ(reloaded.activeSettings(), next);
    }
}

TEST_F(SettingsManagerTest, UnreadableFilePublishesTheDefaultAndStaysInPlace) {
    // Opening a folder as a file fails for every user, root included, so this works wherever the
    // test runs.
    QDir().mkpath(settingsFile()); // a folder where the file should be
    SettingsManager manager;
    Settings custom;
    custom.vocabulary = {QStringLiteral("custom")};
    // The default is active from the start, so another value is set first to prove that loading
    // really puts the default back.
    manager.setActiveSettings(custom);

    const std::string out = capturedStdout([&] { manager.loadSettings(); });

    EXPECT_NE(out.find("ERROR: Error parsing metadata: "), std::string::npos) << out;
    EXPECT_EQ(manager.activeSettings(), Settings());
    // Content that was never read may still be good, so it is not moved aside as a file that does
    // not parse would be.
    EXPECT_TRUE(QFileInfo(settingsFile()).isDir());
    EXPECT_EQ(updates, 0);
}

TEST_F(SettingsManagerTest, AFileThatCannotBeReadOrIsKeptAsideIsToldOnce) {
    const auto alerts = std::make_shared<RecordingAlertPresenter>();
    setAlertPresenter(alerts);
    const auto shownAlerts = [&] {
        // The event loop runs before the list is read, so an alert that was queued rather than
        // shown at once is counted too.
        TestEnvironment::processEvents();
        return alerts->shown();
    };

    QDir().mkpath(settingsFile()); // cannot be read
    SettingsManager manager;
    manager.loadSettings();
    manager.loadSettings();
    (void)manager.saveSettings(Settings());
    auto shown = shownAlerts();
    // Two loads and a save meet the same obstacle, and only the first tells the user.
    ASSERT_EQ(shown.size(), 1u) << "once, however often it is loaded or saved";
    EXPECT_EQ(shown.front().request.messageText, "The vocabulary and replacements cannot be read");
    EXPECT_TRUE(shown.front().request.informativeText.contains(settingsFile()));
    EXPECT_TRUE(shown.front().request.informativeText.contains(QStringLiteral("not kept")))
        << shown.front().request.informativeText.toStdString();

    // The obstacle changes from a path that cannot be read to a file that does not parse. That is
    // a different problem, so a second alert is due despite the first.
    QDir(settingsFile()).removeRecursively();
    writeSettingsFile(R"({"vocabulary": [)");
    manager.loadSettings();
    shown = shownAlerts();
    ASSERT_EQ(shown.size(), 2u);
    const QStringList kept = keptAsideFiles(settingsFile());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(shown.back().request.messageText, "The vocabulary and replacements could not be read");
    // The alert has to name the file under its new name, or the user could not find the old lists.
    EXPECT_TRUE(shown.back().request.informativeText.contains(kept.front()))
        << shown.back().request.informativeText.toStdString();
    setAlertPresenter(nullptr);
}

TEST_F(SettingsManagerTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    const QByteArray lists = R"({"vocabulary": ["mine"], "replacements": []})";
    writeSettingsFile(lists);
    // Permission bits do not hold back root, so the test needs the rights of an ordinary user for
    // the next step to have an effect. The object lives to the end of the test.
    UnprivilegedFileAccess ordinaryUser(scratch.path());
    // An empty set clears every permission bit, so even the owner cannot open the file.
    ASSERT_TRUE(QFile::setPermissions(settingsFile(), QFileDevice::Permissions()));
    SettingsManager manager;
    manager.loadSettings();
    EXPECT_EQ(manager.activeSettings(), Settings());

    Settings edited;
    edited.vocabulary = {QStringLiteral("typed")};
    // The failed load has to block the save. Replacing a file by a rename needs rights on the
    // folder only, so the missing permissions alone might not protect the user's list.
    const auto saved = manager.saveSettings(edited);
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(manager.activeSettings(), edited) << "what the user typed is still shown";
    EXPECT_EQ(updates, 0);

    // The rights are given back before the comparison, as the test itself could not read the file
    // otherwise.
    ASSERT_TRUE(QFile::setPermissions(settingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readFile(settingsFile()), lists);
    // A load that succeeds lifts the block. It also replaces the typed value with the stored one,
    // so "typed" has to be saved again afterwards.
    manager.loadSettings();
    EXPECT_EQ(manager.activeSettings().vocabulary, QStringList{QStringLiteral("mine")});
    ASSERT_TRUE(manager.saveSettings(edited).ok()) << "once read, the file is written again";
}

TEST_F(SettingsManagerTest, FailedWriteKeepsTheValueButIsNotAnnouncedAsSaved) {
    QDir().mkpath(settingsFile()); // the write cannot replace a folder
    SettingsManager manager;
    QSignalSpy changes(&manager, &SettingsManager::activeSettingsChanged);
    Settings settings;
    settings.vocabulary = {QStringLiteral("typed")};

    // It starts as a failure with an empty text. The check for a text that is not empty therefore
    // proves that the error comes from saveSettings.
    Result<void, QString> saved = fail(QString());
    const std::string out = capturedStdout([&] { saved = manager.saveSettings(settings); });

    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_NE(out.find("Could not save settings to file"), std::string::npos) << out;
    EXPECT_EQ(manager.activeSettings(), settings) << "what the user typed is still shown";
    // The signal follows the value in memory, so it fires once. The settingsUpdated notification
    // stands for a finished save and stays away.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(updates, 0);
}

TEST_F(SettingsManagerTest, WithoutAnApplicationFolderNothingChanges) {
    QFile plain(scratch.filePath(QStringLiteral("plainfile")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The base folder would lie below a plain file, where no folder can be made, so the settings
    // have no path at all.
    ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(scratch.filePath(QStringLiteral("plainfile/base"))));
    SettingsManager manager;
    QSignalSpy changes(&manager, &SettingsManager::activeSettingsChanged);
    Settings settings;
    settings.vocabulary = {QStringLiteral("lost?")};
    Result<void, QString> saved;
    // The lookup, the load and the save all run without a path, and each has to cope with that by
    // itself.
    const std::string out = capturedStdout([&] {
        EXPECT_FALSE(manager.settingsFileURL().has_value());
        manager.loadSettings();
        saved = manager.saveSettings(settings);
    });

    EXPECT_FALSE(saved.ok());
    EXPECT_NE(out.find("[parlavinetto] Could not find settings file URL"), std::string::npos) << out;
    // Unlike after a failed write, the new value is not taken over: without a path the save stops
    // before it touches the active settings, so neither the signal nor the notification follows.
    EXPECT_EQ(manager.activeSettings(), Settings());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(updates, 0);
}

} // namespace
