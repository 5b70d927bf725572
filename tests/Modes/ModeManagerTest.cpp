/*
 * Runs a ModeManager on a temporary folder of mode files and checks what it lists, repairs, saves,
 * deletes and activates, and which prompts it builds. The fixture points the app folder at the
 * temporary one, clears the stored settings and records the posted events. Tests then either write
 * files directly or go through the manager, and compare the folder, the stored active key and the
 * events. The manager caches its list, so a file written directly after the list was read shows up
 * only once the folder is read again.
 */
#include "Modes/ModeManager.h"

#include "Context/WindowNamesCapture.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Modes/ModeSettings.h"
#include "support/KeptAsideFiles.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A file that cannot be opened gives empty bytes, the same result as an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the modes, so comparing the result checks the sorting as well.
QStringList keysOf(const std::vector<Mode>& modes) {
    QStringList keys;
    for (const Mode& mode : modes) {
        keys.append(mode.key);
    }
    return keys;
}

// Holds a manager with real files but a scripted frontmost application, and collects the names of
// the mode events in the order they are posted.
class ModeManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        // The manager is a member and already exists when SetUp runs, so it has to look up the app
        // folder when it needs it and not in its constructor.
        ASSERT_TRUE(AppFolderKeys::appFolderDirectory.write(base.path()));
        for (const QString& key : {ModeSettings::activeModeKey.name(), ModeSettings::parlaModeEnabled.name(),
                                   ModeSettings::parlaModeLanguage.name()}) {
            // A value left in the stored settings would otherwise decide which mode is active when
            // the test starts.
            UserDefaults::standard().removeValue(key);
        }
        modesFolder = base.path() + QStringLiteral("/parlavinetto/modes");
        ASSERT_TRUE(QDir().mkpath(modesFolder));
        for (const EventName& name : {AppEvent::modeStateUpdated, AppEvent::modeActiveUpdate}) {
            // The returned observation is kept in the fixture so that the subscription lasts for
            // the whole test.
            observations.push_back(observeNotificationScoped(name, [this, name](const QVariant& object) {
                events.append(name);
                if (name == AppEvent::modeActiveUpdate) {
                    // The active update carries true as its object each time it is posted.
                    EXPECT_EQ(object, QVariant(true));
                }
            }));
        }
    }

    // The path a mode has when its file is named after its key. Files named otherwise need their
    // path spelled out.
    QString filePath(const QString& key) const { return modesFolder + u'/' + key + QStringLiteral(".json"); }

    void writeFile(const QString& fileName, const QByteArray& bytes) {
        QFile file(modesFolder + u'/' + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The file name and the key are independent, so a test can make them differ. The extra text is
    // inserted as it is after the name and has to begin with a comma: ', "prompt": "mine"' adds a
    // third member to the object.
    void writeMode(const QString& fileName, const QString& key, const QString& extra = QString()) {
        writeFile(fileName, QStringLiteral("{\"key\": \"%1\", \"name\": \"%1\"%2}").arg(key, extra).toUtf8());
    }

    // Marks a local model as downloaded by putting its file where the catalogue looks for it.
    void download(const Model& model) {
        QDir().mkpath(QFileInfo(model.localURL()).absolutePath());
        QFile file(model.localURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("model");
        // Closing flushes the bytes, so the file is complete before the wait below looks for it.
        file.close();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return models.isModelDownloaded(model); }));
    }

    // Hands over the events since the last call and empties the list, so each check sees just what
    // happened in between.
    QStringList takeEvents() {
        QStringList taken = events;
        events.clear();
        return taken;
    }

    QTemporaryDir base;
    QString modesFolder;
    ModelManager models;
    ScriptedAxManager ax;
    // Declared after models and ax because it is built from them. Members are constructed in order
    // of declaration and destroyed in reverse.
    ModeManager manager{models, ax, nullptr};
    QStringList events;
    // Declared last and so destroyed first: the callbacks are gone before the event list they
    // append to.
    std::vector<Observation> observations;
};

TEST_F(ModeManagerTest, FirstLaunchCreatesAndActivatesTheDefaultMode) {
    manager.validateModes();
    const auto mode = Mode::load(filePath(QStringLiteral("default")));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->name, "Default");
    EXPECT_EQ(ModeSettings::activeModeKey.read(), "default");
    // The saved file is announced before the change of the active mode.
    EXPECT_EQ(takeEvents(), QStringList({AppEvent::modeStateUpdated, AppEvent::modeActiveUpdate}));
    EXPECT_EQ(manager.activeMode().key, "default");
}

TEST_F(ModeManagerTest, ParlaModeIsListedOnlyWhenEnabledAndNeverWritten) {
    ModeSettings::parlaModeEnabled.write(true);
    manager.validateModes();
    // The listed Parla mode is enough for validation: no default mode is created beside it and the
    // folder stays empty.
    EXPECT_EQ(keysOf(manager.modes()), QStringList({manager.parlaModeKey()}));
    EXPECT_TRUE(QDir(modesFolder).isEmpty());

    const Mode parla = manager.makeParlaMode();
    EXPECT_EQ(parla.key, "pv-parla-v1");
    EXPECT_TRUE(parla.languageModelEnabled);
    EXPECT_EQ(parla.languageModelID, "pv-claude-3-5-sonnet");
    EXPECT_TRUE(parla.contextTemplate.isEmpty());
    EXPECT_TRUE(parla.contextFromSelection && parla.contextFromClipboard &&
                parla.contextFromActiveApplication);

    manager.setActiveMode(parla.key);
    EXPECT_TRUE(manager.isParlaModeActive());
    ModeSettings::parlaModeLanguage.write(QStringLiteral("de"));
    EXPECT_EQ(manager.activeMode().language, "en")
        << "the cached Parla mode stays until the cache is emptied";
    // Setting the same key again drops the cached mode, so the new language is picked up. The
    // argument false suppresses the active update event.
    manager.setActiveMode(parla.key, false);
    EXPECT_EQ(manager.activeMode().language, "de");

    // Drops the events of the activation above, so that the check after the save counts the save
    // alone.
    takeEvents();
    Mode edited = manager.activeMode();
    edited.name = QStringLiteral("Edited");
    // Saving the Parla mode changes only the copy in memory and still posts the state event.
    ASSERT_TRUE(manager.saveMode(edited).ok());
    EXPECT_TRUE(QDir(modesFolder).isEmpty());
    EXPECT_EQ(manager.activeMode().name, "Edited");
    EXPECT_EQ(takeEvents(), QStringList({AppEvent::modeStateUpdated}));

    ModeSettings::parlaModeEnabled.write(false);
    // With Parla off and no file in the folder the list is empty, and the reload clears the stored
    // key instead of leaving it on a mode that is gone.
    manager.reloadModes();
    EXPECT_EQ(ModeSettings::activeModeKey.read(), "") << "nothing listed any more";
}

TEST_F(ModeManagerTest, ListsJsonFilesSortedByTheKeyInside) {
    writeMode(QStringLiteral("one.json"), QStringLiteral("b"));
    writeMode(QStringLiteral("two.json"), QStringLiteral("A"));
    writeMode(QStringLiteral("three.json"), QStringLiteral("a"));
    writeMode(QStringLiteral(".hidden.json"), QStringLiteral("-h"));
    writeMode(QStringLiteral("upper.JSON"), QStringLiteral("upper"));
    writeMode(QStringLiteral("other.txt"), QStringLiteral("other"));
    EXPECT_EQ(keysOf(manager.modes()), QStringList({"-h", "A", "a", "b"}));

    writeMode(QStringLiteral("later.json"), QStringLiteral("c"));
    EXPECT_EQ(manager.modes().size(), 4u) << "the list is cached";
    manager.reloadModes();
    EXPECT_EQ(manager.modes().size(), 5u);
}

TEST_F(ModeManagerTest, BrokenFileIsKeptAsideAndNeverOverwritesAnotherMode) {
    // This file is the one at risk. A broken file loads with the key "default", so saving such a
    // mode would write over the prompt "mine" stored here.
    writeMode(QStringLiteral("default.json"), QStringLiteral("default"),
              QStringLiteral(", \"prompt\": \"mine\""));
    writeFile(QStringLiteral("broken.json"), "{\"key\": \"work\", \"name\": ");
    writeFile(QStringLiteral("empty.json"), "");
    // A valid object without a key, in contrast to the two broken files above. It stays in the
    // folder and is listed.
    writeFile(QStringLiteral("email.json"), "{\"name\": \"Email\"}");

    manager.validateModes();
    EXPECT_EQ(keysOf(manager.modes()), QStringList({"default", "email"}))
        << "a mode without a key of its own takes its file's name";
    EXPECT_EQ(Mode::load(filePath(QStringLiteral("default")))->prompt, "mine");
    // The bytes are kept unchanged under another name, and the original name is free afterwards.
    EXPECT_EQ(keptAsideContents(modesFolder + QStringLiteral("/broken.json")),
              QList<QByteArray>{"{\"key\": \"work\", \"name\": "});
    EXPECT_EQ(keptAsideContents(modesFolder + QStringLiteral("/empty.json")), QList<QByteArray>{""});
    EXPECT_FALSE(QFile::exists(modesFolder + QStringLiteral("/broken.json")));

    // The list has been read by now, so this broken content is met when the active mode is loaded,
    // not while the folder is listed.
    writeFile(QStringLiteral("default.json"), "not json");
    ModeSettings::activeModeKey.write(QStringLiteral("default"));
    EXPECT_EQ(manager.activeMode().prompt, "") << "an unreadable active mode reads as the default mode";
    EXPECT_EQ(keptAsideContents(filePath(QStringLiteral("default"))), QList<QByteArray>{"not json"});

    // The brackets are balanced, so the text is well-formed JSON and is turned away for its depth
    // of 70000 alone.
    const QByteArray deep =
        "{\"key\": \"deep\", \"activationApps\": " + QByteArray(70000, '[') + QByteArray(70000, ']') + "}";
    writeFile(QStringLiteral("deep.json"), deep);
    manager.reloadModes();
    EXPECT_FALSE(keysOf(manager.modes()).contains("deep")) << "nested too deeply to be a mode file";
    EXPECT_EQ(keptAsideContents(filePath(QStringLiteral("deep"))), QList<QByteArray>{deep});
}

// A file that cannot be opened is treated differently from one with broken content: it stays where
// it is, is not listed, and its key remains reserved until it can be read again.
TEST_F(ModeManagerTest, AModeFileThatCannotBeReadKeepsItsKeyAndIsToldOnce) {
    const auto alerts = std::make_shared<RecordingAlertPresenter>();
    // The presenter is set outside the fixture and would outlive it, so the test puts nullptr back
    // at its end.
    setAlertPresenter(alerts);
    writeMode(QStringLiteral("default.json"), QStringLiteral("default"),
              QStringLiteral(", \"prompt\": \"mine\""));
    ModeSettings::activeModeKey.write(QStringLiteral("default"));
    // Kept to show at the end that none of the steps in between has rewritten the file.
    const QByteArray stored = readFile(filePath(QStringLiteral("default")));
    {
        // Permission bits do not stop a process that runs as root, so clearing them is not enough
        // by itself. This object lives until the end of the block.
        UnprivilegedFileAccess ordinaryUser(base.path());
        ASSERT_TRUE(QFile::setPermissions(filePath(QStringLiteral("default")), QFileDevice::Permissions()));

        manager.validateModes();
        // Hidden files are included, so a copy kept under a hidden name would show up here too.
        EXPECT_EQ(QDir(modesFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"default.json"})
            << "no other default mode is made beside it";
        EXPECT_EQ(ModeSettings::activeModeKey.read(), "default");
        // The unreadable mode is missing from the list, yet validation has counted its file, or it
        // would have made a new default mode.
        EXPECT_TRUE(manager.modes().empty());

        // Another mode comes (the folder read again): the active key stays on the unreadable one.
        writeMode(QStringLiteral("work.json"), QStringLiteral("work"));
        manager.reloadModes();
        EXPECT_EQ(keysOf(manager.modes()), QStringList{"work"});
        EXPECT_EQ(ModeSettings::activeModeKey.read(), "default");
        manager.validateModes();
        EXPECT_EQ(manager.activeMode().key, "default");
        // "Default" becomes "default", which the unreadable file still holds, so a suffix is
        // added. The first eight characters are the name and the hyphen, without the random part.
        EXPECT_EQ(manager.makeModeKey(QStringLiteral("Default")).left(8), "default-")
            << "its key stays taken";
        // Lets alerts that are still queued on the event loop arrive before they are counted.
        TestEnvironment::processEvents();

        const auto shown = alerts->shown();
        ASSERT_EQ(shown.size(), 1u) << "told once, however often the folder is read";
        EXPECT_EQ(shown.front().request.messageText, "A mode cannot be read");
        EXPECT_TRUE(shown.front().request.informativeText.contains(filePath(QStringLiteral("default"))))
            << shown.front().request.informativeText.toStdString();
        // The rights have to be back before the reload after this block, which reads the file
        // again.
        ASSERT_TRUE(QFile::setPermissions(filePath(QStringLiteral("default")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // Readable again: the user's own mode is back, and the active one.
    manager.reloadModes();
    EXPECT_EQ(keysOf(manager.modes()), QStringList({"default", "work"}));
    EXPECT_EQ(manager.activeMode().prompt, "mine");
    EXPECT_EQ(readFile(filePath(QStringLiteral("default"))), stored);
    setAlertPresenter(nullptr);
}

TEST_F(ModeManagerTest, AModeFileKeptAsideIsToldWithWhereTheCopyIs) {
    const auto alerts = std::make_shared<RecordingAlertPresenter>();
    setAlertPresenter(alerts);
    writeFile(QStringLiteral("broken.json"), "{\"key\": \"work\", \"name\": ");
    manager.validateModes();
    // The first pass has already moved the broken file away, so reading the folder once more must
    // not raise a second alert.
    manager.reloadModes();
    TestEnvironment::processEvents();
    const QStringList kept = keptAsideFiles(modesFolder + QStringLiteral("/broken.json"));
    ASSERT_EQ(kept.size(), 1);
    const auto shown = alerts->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().request.messageText, "A mode could not be read");
    // The alert has to name both the original path and the copy, so the user can find the text
    // again.
    EXPECT_TRUE(shown.front().request.informativeText.contains(modesFolder + QStringLiteral("/broken.json")));
    EXPECT_TRUE(shown.front().request.informativeText.contains(kept.front()))
        << shown.front().request.informativeText.toStdString();
    setAlertPresenter(nullptr);
}

TEST_F(ModeManagerTest, KeysNeverLeaveTheModesFolder) {
    // Where the key "../escaped" would lead from the modes folder if it were joined to the path
    // unchecked.
    const QString outside = base.path() + QStringLiteral("/parlavinetto/escaped.json");
    for (const QString& key : {QStringLiteral("../escaped"), QStringLiteral(".."), QStringLiteral("."),
                               QStringLiteral(""), QStringLiteral("a/b")}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(manager.modeFileURL(key));
        Mode mode;
        mode.key = key;
        // The capture covers both the save and the load. The delete below runs after it has ended,
        // so its output is not checked.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(manager.saveMode(mode).ok());
        EXPECT_FALSE(manager.loadMode(key));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Could not get Mode file URL for key " + key.toStdString()),
                  std::string::npos);
        EXPECT_FALSE(manager.deleteMode(mode).ok());
    }
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(QDir(modesFolder).isEmpty());
    // Refused saves and deletes must not announce a change.
    EXPECT_TRUE(takeEvents().isEmpty());
}

TEST_F(ModeManagerTest, MakesKeysNoModeHas) {
    // The name is lowercased, but the space and the exclamation mark stay.
    EXPECT_EQ(manager.makeModeKey(QStringLiteral("My Notes!")), "my notes!");
    writeMode(QStringLiteral("my notes.json"), QStringLiteral("my notes"));
    // A taken key gets a hyphen and four capital letters, which a lowercased name cannot contain
    // by itself.
    const QRegularExpression extended(QStringLiteral("^my notes-[A-Z]{4}$"));
    EXPECT_TRUE(extended.match(manager.makeModeKey(QStringLiteral("My Notes"))).hasMatch());

    // The file name matters here and not the key inside: "work" is unused as a key, but its file
    // is taken.
    writeMode(QStringLiteral("work.json"), QStringLiteral("something else"));
    EXPECT_NE(manager.makeModeKey(QStringLiteral("Work")), "work") << "work.json would be written over";
    EXPECT_NE(manager.makeModeKey(QStringLiteral("PV-Parla-v1")), "pv-parla-v1")
        << "the Parla key is never written, so a mode of that key would be lost";
    // The slash would name a subfolder and is replaced by a hyphen. A name made of dots leaves
    // nothing usable, so a fixed word stands in.
    EXPECT_EQ(manager.makeModeKey(QStringLiteral("Ideas/Plans")), "ideas-plans");
    EXPECT_EQ(manager.makeModeKey(QStringLiteral("..")), "mode");

    // The new mode exists only as the returned value until the caller passes it to saveMode.
    const Mode created = manager.createMode(QStringLiteral("Fresh"));
    EXPECT_EQ(created.key, "fresh");
    EXPECT_EQ(created.voiceModelID, "small") << "no model downloaded";
    EXPECT_EQ(created.contextTemplate, Mode::defaultContextTemplate());
    EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("fresh")))) << "creating writes nothing";
}

TEST_F(ModeManagerTest, SaveAndDeleteKeepTheActiveModeInStep) {
    for (const char* key : {"a", "b", "c"}) {
        Mode mode;
        mode.key = QString::fromLatin1(key);
        ASSERT_TRUE(manager.saveMode(mode).ok());
    }
    EXPECT_EQ(takeEvents().size(), 3);
    manager.setActiveMode(QStringLiteral("b"), false);
    EXPECT_TRUE(takeEvents().isEmpty());

    Mode b = manager.activeMode();
    b.name = QStringLiteral("Bee");
    // Saving the active mode also replaces the cached copy, so the new name shows without a
    // reload.
    ASSERT_TRUE(manager.saveMode(b).ok());
    EXPECT_EQ(manager.activeMode().name, "Bee");
    EXPECT_EQ(Mode::load(filePath(QStringLiteral("b")))->name, "Bee");
    takeEvents();

    // Deleting the active mode "b" leaves "a" and "c", and the first of these becomes active. Only
    // the state event is posted, not the active update.
    ASSERT_TRUE(manager.deleteMode(*manager.loadMode(QStringLiteral("b"))).ok());
    EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("b"))));
    EXPECT_EQ(ModeSettings::activeModeKey.read(), "a");
    EXPECT_EQ(takeEvents(), QStringList({AppEvent::modeStateUpdated}));

    // "c" goes first so that "a", the active mode, is the last one left and its deletion empties
    // the folder.
    ASSERT_TRUE(manager.deleteMode(*manager.loadMode(QStringLiteral("c"))).ok());
    ASSERT_TRUE(manager.deleteMode(*manager.loadMode(QStringLiteral("a"))).ok());
    EXPECT_EQ(keysOf(manager.modes()), QStringList({"default"})) << "deleting the last mode makes a new one";
    EXPECT_EQ(manager.activeMode().name, "Default");
}

// A mode remembers the file it was read from, and saving and deleting go to that file and not to
// the one its key would give. Two files may therefore share a key without touching each other.
TEST_F(ModeManagerTest, TheFileAModeWasReadFromIsTheOneSavedAndDeleted) {
    writeMode(QStringLiteral("work.json"), QStringLiteral("work"));
    writeFile(QStringLiteral("work (conflicted copy).json"), R"({"key": "work", "name": "Work copy"})");
    writeFile(QStringLiteral("Notes.json"), R"({"key": "notes", "name": "Notes"})");
    ModeSettings::activeModeKey.write(QStringLiteral("notes"));
    EXPECT_EQ(manager.activeMode().name, "Notes") << "the active mode is found in a file named otherwise";

    // A copy of the list, so the modes taken from it stay as they were read while saves and
    // deletes change the folder.
    const std::vector<Mode> listed = manager.modes();
    // Looks up by name because two of the listed modes have the same key.
    const auto named = [&](const char* name) {
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const Mode& mode) { return mode.name == QLatin1String(name); });
        return found == listed.end() ? std::nullopt : std::optional<Mode>(*found);
    };
    std::optional<Mode> copy = named("Work copy");
    std::optional<Mode> notes = named("Notes");
    ASSERT_TRUE(copy && notes);

    notes->prompt = QStringLiteral("edited");
    ASSERT_TRUE(manager.saveMode(*notes).ok());
    EXPECT_EQ(Mode::load(modesFolder + QStringLiteral("/Notes.json"))->prompt, "edited");
    EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("notes")))) << "no second file of the mode";
    EXPECT_EQ(manager.activeMode().prompt, "edited");

    // Makes the shared key active, so deleting one of its two files shows whether the stored key
    // is kept.
    ModeSettings::activeModeKey.write(QStringLiteral("work"));
    ASSERT_TRUE(manager.deleteMode(*copy).ok());
    EXPECT_FALSE(QFile::exists(modesFolder + QStringLiteral("/work (conflicted copy).json")));
    EXPECT_TRUE(QFile::exists(filePath(QStringLiteral("work")))) << "the other file of the key stays";
    EXPECT_EQ(ModeSettings::activeModeKey.read(), "work") << "its key still names a mode";

    ASSERT_TRUE(manager.deleteMode(*notes).ok());
    EXPECT_FALSE(QFile::exists(modesFolder + QStringLiteral("/Notes.json")));
    EXPECT_EQ(keysOf(manager.modes()), QStringList({"work"}));
}

// A key that names no file of the folder could be listed and chosen, but the mode would run as
// the default mode and could be neither saved nor deleted.
TEST_F(ModeManagerTest, AKeyThatCannotNameAFileGivesWayToTheFilesName) {
    // None of these can name a file: an empty key, a path with a slash, the two dot names, and a
    // JSON escape that puts a null character inside the key.
    for (const char* key : {"", "team/notes", "..", ".", "a\\u0000b"}) {
        SCOPED_TRACE(key);
        writeFile(QStringLiteral("notes.json"),
                  QByteArray("{\"key\": \"") + key + "\", \"name\": \"Notes\", \"prompt\": \"mine\"}");
        // The list is cached from the previous pass, so the file written just now needs a reload
        // to be seen.
        manager.reloadModes();
        const QStringList keys = keysOf(manager.modes());
        ASSERT_TRUE(keys.contains(QStringLiteral("notes"))) << keys.join(u',').toStdString();
        EXPECT_FALSE(keys.contains(QString::fromUtf8(key)));
        manager.setActiveMode(QStringLiteral("notes"), false);
        Mode active = manager.activeMode();
        EXPECT_EQ(active.prompt, "mine");

        active.name = QStringLiteral("Edited");
        ASSERT_TRUE(manager.saveMode(active).ok());
        EXPECT_EQ(Mode::load(filePath(QStringLiteral("notes")))->name, "Edited");
        // Besides checking the deletion, this removes the file before the next key is tried.
        ASSERT_TRUE(manager.deleteMode(active).ok());
        EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("notes"))));
    }
}

TEST_F(ModeManagerTest, ActiveModeFollowsTheStoredKey) {
    // The key is stored without checking that a mode has it, and the event is posted all the same.
    manager.setActiveMode(QStringLiteral("missing"));
    EXPECT_EQ(takeEvents(), QStringList({AppEvent::modeActiveUpdate}));
    manager.setActiveMode(QStringLiteral("missing"));
    EXPECT_EQ(takeEvents(), QStringList({AppEvent::modeActiveUpdate})) << "posted also when already active";
    testing::internal::CaptureStdout();
    // The default mode stands in for the missing one, but the stored key is left alone, so the
    // choice takes effect once its file appears.
    EXPECT_EQ(manager.activeMode().key, "default");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ModeSettings::activeModeKey.read(), "missing");

    writeMode(QStringLiteral("missing.json"), QStringLiteral("missing"));
    EXPECT_EQ(manager.activeMode().key, "missing") << "the file is tried again while the key names none";
}

// Validation swaps a local voice model for a better fitting one only when that one is downloaded,
// and leaves other files untouched down to the byte.
TEST_F(ModeManagerTest, ValidationRewritesOnlyWhatItRepairs) {
    writeMode(QStringLiteral("english.json"), QStringLiteral("english"),
              QStringLiteral(", \"voiceModelID\": \"small\""));
    writeMode(QStringLiteral("german.json"), QStringLiteral("german"),
              QStringLiteral(", \"language\": \"de\", \"voiceModelID\": \"pv-deepgram-whisper-large\""));
    writeMode(QStringLiteral("unknown.json"), QStringLiteral("unknown"),
              QStringLiteral(", \"voiceModelID\": \"nope\""));
    // These files hold just a few of the keys that a save writes, so any save would change their
    // bytes. Comparing bytes shows that none took place.
    const QByteArray englishBefore = readFile(filePath(QStringLiteral("english")));
    const QByteArray germanBefore = readFile(filePath(QStringLiteral("german")));

    manager.validateModes();
    EXPECT_EQ(readFile(filePath(QStringLiteral("english"))), englishBefore) << "nothing better is downloaded";
    EXPECT_EQ(readFile(filePath(QStringLiteral("german"))), germanBefore);
    EXPECT_TRUE(takeEvents().isEmpty());

    writeMode(QStringLiteral("medium.json"), QStringLiteral("medium"),
              QStringLiteral(", \"voiceModelID\": \"medium\""));
    writeMode(QStringLiteral("large.json"), QStringLiteral("large"),
              QStringLiteral(", \"voiceModelID\": \"large\""));
    const QByteArray largeBefore = readFile(filePath(QStringLiteral("large")));
    // These two downloads decide the outcome: "small" can become "small.en" and "medium" can
    // become "medium-distil", while "large" finds no replacement.
    download(Model::smallEn());
    download(Model::mediumDistil());
    // This run also sees the two files added since the first one, so validation reads the folder
    // again instead of using the cached list.
    manager.validateModes();
    EXPECT_EQ(Mode::load(filePath(QStringLiteral("english")))->voiceModelID, "small.en");
    EXPECT_EQ(Mode::load(filePath(QStringLiteral("medium")))->voiceModelID, "medium-distil")
        << "without the English variant the distilled one is taken";
    EXPECT_EQ(readFile(filePath(QStringLiteral("large"))), largeBefore);
    EXPECT_EQ(readFile(filePath(QStringLiteral("german"))), germanBefore);
    // Two events for the two rewritten files, english and medium.
    EXPECT_EQ(takeEvents(), QStringList({AppEvent::modeStateUpdated, AppEvent::modeStateUpdated}));
}

TEST_F(ModeManagerTest, TemplatesMakeNewModes) {
    QStringList keys;
    for (const Mode& mode : manager.templateModes()) {
        keys.append(mode.key);
    }
    EXPECT_EQ(keys.join(','), "messages,email,note,meeting,document,custom");

    // Index 1 is the email template in the order checked above.
    const Mode& email = manager.templateModes()[1];
    const Mode first = manager.createMode(email);
    EXPECT_EQ(first.key, "email");
    EXPECT_EQ(first.description, email.description);
    EXPECT_EQ(first.prompt, email.prompt);
    // Once this mode is stored, its key is taken, so the next mode from the same template gets a
    // suffix.
    ASSERT_TRUE(manager.saveMode(first).ok());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^email-[A-Z]{4}$"))
                    .match(manager.createMode(email).key)
                    .hasMatch());

    download(Model::smallEn());
    download(Model::base());
    const auto downloaded = models.getDownloadedVoiceModels();
    ASSERT_EQ(downloaded.size(), 2u);
    // Index 3 is the meeting template. With a model downloaded, the new mode takes the front of
    // the downloaded list.
    EXPECT_EQ(manager.createMode(manager.templateModes()[3]).voiceModelID, downloaded.front().id)
        << "the first downloaded model in catalogue order";
}

// An id that matches no model gives an empty optional from the two active model getters, while
// getVoiceModel falls back to "small" and prints a message.
TEST_F(ModeManagerTest, ModelsOfTheActiveMode) {
    Mode german;
    german.key = QStringLiteral("german");
    german.language = QStringLiteral("de");
    german.voiceModelID = QStringLiteral("not-a-model");
    german.languageModelID = QStringLiteral("not-a-model");
    ASSERT_TRUE(manager.saveMode(german).ok());
    manager.setActiveMode(german.key, false);

    EXPECT_FALSE(manager.activeVoiceModel());
    EXPECT_FALSE(manager.activeLanguageModel());
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.getVoiceModel().id, "small");
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Could not find selected model for active mode not-a-model"),
              std::string::npos);
    EXPECT_EQ(manager.recommendedVoiceModel().id, "base") << "x86-64 is Intel";

    // No mode has this key, so the default mode answers. Its recommendation is "base.en", where
    // the German mode got "base".
    manager.setActiveMode(QStringLiteral("none"), false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager.recommendedVoiceModel().id, "base.en");
    EXPECT_EQ(manager.activeLanguageModel()->id, "mistral-7b-instruct-v0.1");
    testing::internal::GetCapturedStdout();
}

TEST_F(ModeManagerTest, ActivationPrefersSitesOverApplications) {
    // The empty string is part of every address, so matching it like the other sites would choose
    // this mode for any page.
    writeMode(QStringLiteral("b-mail.json"), QStringLiteral("b-mail"),
              QStringLiteral(", \"activationSites\": [\"mail.example.com\", \"\"]"));
    writeMode(QStringLiteral("a-mail.json"), QStringLiteral("a-mail"),
              QStringLiteral(", \"activationSites\": [\"example.com/inbox\"]"));
    writeMode(QStringLiteral("browser.json"), QStringLiteral("browser"),
              QStringLiteral(", \"activationApps\": [\"Browser\", \"Mail\"]"));
    writeMode(QStringLiteral("wiki.json"), QStringLiteral("wiki"),
              QStringLiteral(", \"activationSites\": [\"Example.org/WIKI\"]"));
    writeMode(QStringLiteral("default.json"), QStringLiteral("default"));
    manager.setActiveMode(QStringLiteral("default"), false);
    takeEvents();

    // Equal keys before and after mean that no mode is to be found. An application without an
    // address has an empty url.
    const struct {
        const char* what;
        const char* application;
        std::optional<QString> url;
        const char* activeBefore;
        const char* activeAfter;
    } cases[] = {
        {"a subdomain address", "Browser", QStringLiteral("https://eu.mail.example.com/"), "default",
         "b-mail"},
        {"two sites match: the smaller key wins", "Browser", QStringLiteral("https://mail.example.com/inbox"),
         "default", "a-mail"},
        {"site already active: applications are not asked", "Browser",
         QStringLiteral("https://mail.example.com/"), "b-mail", "b-mail"},
        {"address matches nothing: the application decides", "Browser", QStringLiteral("https://other.org/"),
         "default", "browser"},
        {"sites are compared in lower case", "Firefox", QStringLiteral("https://MAIL.EXAMPLE.COM/"),
         "default", "b-mail"},
        {"a site stored in upper case", "Firefox", QStringLiteral("https://example.org/Wiki/Start"),
         "default", "wiki"},
        {"no address", "Mail", std::nullopt, "default", "browser"},
        {"applications are compared letter for letter", "mail", std::nullopt, "default", "default"},
        {"the empty site matches nothing", "Terminal", QStringLiteral("x"), "default", "default"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        manager.setActiveMode(QString::fromLatin1(testCase.activeBefore), false);
        ax.putInFront(QString::fromLatin1(testCase.application), testCase.url);
        testing::internal::CaptureStdout();
        const std::optional<Mode> found = manager.modeForFrontmostApplication();
        const std::string printed = testing::internal::GetCapturedStdout();
        // When nothing is found the active mode stays, so its key stands for the result and both
        // outcomes compare with the same column.
        EXPECT_EQ(found ? found->key : manager.activeMode().key, testCase.activeAfter);
        // Wrapping one side in std::string compares the characters and not the two pointers. In
        // the row where b-mail is active already, the matching site ends the search, although the
        // application Browser would lead to another mode.
        EXPECT_EQ(found.has_value(), std::string(testCase.activeBefore) != testCase.activeAfter)
            << "the active mode is never found again";
        EXPECT_EQ(manager.activeMode().key, testCase.activeBefore) << "finding it changes nothing";
        EXPECT_NE(printed.find("Frontmost app: " + std::string(testCase.application)), std::string::npos);
    }
    EXPECT_TRUE(takeEvents().isEmpty()) << "finding the mode posts nothing";

    // Without a frontmost application there is nothing to match, and the result is empty.
    ax.workspaceApplication.reset();
    EXPECT_FALSE(manager.modeForFrontmostApplication());
}

TEST_F(ModeManagerTest, ContextPromptReadsTheFrontmostApplication) {
    Mode mode;
    mode.key = QStringLiteral("ctx");
    mode.contextFromActiveApplication = true;
    mode.contextFromClipboard = true;
    ASSERT_TRUE(manager.saveMode(mode).ok());
    manager.setActiveMode(mode.key, false);
    ax.putInFront(QStringLiteral("Browser"), QStringLiteral("https://chat.example.com/"));
    ax.focusedElementDescription = QStringLiteral("text area 'Message'");
    ax.namesAndUsernames = {QStringLiteral("@ana"), QStringLiteral("Ben")};
    // Shared by both prompts below, so that the names read for the first can serve the second.
    WindowNamesCapture windowNames(ax);

    // The parts come in a fixed order: the prompt, the application with its address, the focused
    // element, the names, the mode's context template and last the clipboard text. The input "hi"
    // is not part of this text.
    EXPECT_EQ(manager
                  .buildContextPrompt(QStringLiteral("Fix."), QStringLiteral("hi"), QStringLiteral("copied"),
                                      {}, windowNames)
                  .text(),
              "Fix.\n\nUser is currently using Browser and is at URL: https://chat.example.com/\n\n"
              "Focused on this element: text area 'Message' \n\n\nNames and Usernames: @ana, Ben\n\n" +
                  Mode::defaultContextTemplate() + "\n\ncopied");
    EXPECT_EQ(ax.namesRequests, 1);

    ModeSettings::parlaModeEnabled.write(false);
    // The Parla mode can be active by its key even while it is switched off in the settings.
    manager.setActiveMode(manager.parlaModeKey(), false);
    const QString parla =
        manager.buildContextPrompt(manager.activeMode().prompt, QStringLiteral("hi"), {}, {}, windowNames)
            .text();
    // The Parla prompt wraps the same application text in tags, where the ordinary mode uses plain
    // paragraphs.
    EXPECT_TRUE(parla.contains("<application_context>\nUser is currently using Browser"));
    EXPECT_TRUE(parla.contains("Names and Usernames: @ana, Ben"));
    EXPECT_TRUE(parla.contains("<pv_response_content>"));
    EXPECT_EQ(ax.namesRequests, 1) << "the window was captured once for both prompts";
}

TEST_F(ModeManagerTest, LocalPromptUsesTheModelsTemplate) {
    Mode mode;
    mode.languageModelID = Model::mistral7bInstructV01().id;
    const std::vector<PromptExample> examples{PromptExample(QStringLiteral("a"), QStringLiteral("A"))};
    const Model model = *models.getLanguageModel(mode.languageModelID);
    // The expected text is derived from the catalogue's own template, so rewording that template
    // does not break the test. This is a copy, which the replacements change in place.
    QString expected = model.promptTemplate;
    expected.replace(QStringLiteral("{{ CONTEXT }}"), QString())
        .replace(QStringLiteral("{{ PROMPT }}"), QStringLiteral("Fix."))
        .replace(QStringLiteral("{{ INPUT }}"), QStringLiteral("hi"));
    // The example has a template of its own. It is filled first and then placed under the heading
    // "Examples:" in the model's template.
    QString example = model.promptExampleTemplate;
    example.replace(QStringLiteral("{{ EXAMPLE_INPUT }}"), QStringLiteral("a"))
        .replace(QStringLiteral("{{ EXAMPLE_OUTPUT }}"), QStringLiteral("A"));
    expected.replace(QStringLiteral("{{ EXAMPLES }}"), "\n\nExamples:\n" + example + "\n\n");
    EXPECT_EQ(
        manager.buildPrompt(mode, PromptText(QStringLiteral("Fix.")), examples, QStringLiteral("hi")).text(),
        expected);

    // An unknown model has no template, and the result is an empty prompt, not one borrowed from
    // another model.
    mode.languageModelID = QStringLiteral("not-in-the-catalogue");
    EXPECT_EQ(
        manager.buildPrompt(mode, PromptText(QStringLiteral("Fix.")), examples, QStringLiteral("hi")).text(),
        "");
    // The closing tag is cut off after "</pv_", and the partial tag must not end up in the
    // content.
    EXPECT_EQ(ModeManager::extractResponseContent(QStringLiteral("<pv_response_content>ok</pv_")), "ok");
}

TEST_F(ModeManagerTest, ContextPromptWaitsForNamesThatArriveLater) {
    Mode mode;
    mode.key = QStringLiteral("ctx");
    mode.contextFromActiveApplication = true;
    ASSERT_TRUE(manager.saveMode(mode).ok());
    manager.setActiveMode(mode.key, false);
    ax.putInFront(QStringLiteral("Chat"));
    // A QPromise can only be moved. The shared pointer lets both lambdas hold it and keeps it
    // alive until the timer has fired.
    auto promise = std::make_shared<QPromise<QStringList>>();
    ax.namesSource = [promise] {
        promise->start();
        // Answered by the event loop, as a capture that reads the screen would be.
        QTimer::singleShot(20, [promise] {
            promise->addResult(QStringList{QStringLiteral("@kim")});
            promise->finish();
        });
        return promise->future();
    };
    // No address and no focused element were given, so their parts are left out without a trace.
    const QString expected = QStringLiteral("P\n\nUser is currently using Chat\n\nNames and Usernames: @kim");
    WindowNamesCapture windowNames(ax);
    EXPECT_EQ(manager.buildContextPrompt(QStringLiteral("P"), {}, {}, {}, windowNames).text(), expected)
        << "on the main thread the wait keeps the event loop running";

    // Off the main thread, as the dictation runs it.
    ax.namesSource = [] { return QtFuture::makeReadyFuture(QStringList{QStringLiteral("@kim")}); };
    // Drops the names kept from the first prompt, so the source set above is really asked.
    windowNames.forget();
    QString fromWorker;
    std::thread worker([&] {
        fromWorker = manager.buildContextPrompt(QStringLiteral("P"), {}, {}, {}, windowNames).text();
    });
    // The main thread is blocked here and runs no event loop, so the names must not depend on it;
    // the source returns a finished future for this reason. After the join the worker's string can
    // be read without a lock.
    worker.join();
    EXPECT_EQ(fromWorker, expected);
}

} // namespace
