// The Modes tab of the real program on an empty home, opened with the settings URL and driven
// over the accessibility bus and the keyboard and mouse of the display: "Create Meeting Mode"
// asks before its cloud language model and writes a mode file, a switch in its editor changes
// the file, the wheel over its pop-ups scrolls the page without changing them, German on an
// English-only model shows the multilingual twin as not downloaded with its download, "Add Sites"
// takes what is typed next, a name too short is not written and says so, and the special mode's
// page asks before a cloud voice model and says why its language stays English.

#include "Core/AppFolders.h"
#include "Models/ModelSources.h"
#include "Modes/ModeSettings.h"
#include "Platform/UserDefaults.h"
#include "support/AccessibleControls.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

// The mode files of the modes folder, by file name.
std::map<QString, nlohmann::json> modeFiles() {
    std::map<QString, nlohmann::json> files;
    const QDir folder(appFolderPath() + QStringLiteral("/modes"));
    for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            files[name] = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        }
    }
    return files;
}

nlohmann::json meetingMode() {
    return modeFiles()[QStringLiteral("meeting.json")];
}

// Model downloads go nowhere: this machine, on a port where nothing listens.
void keepDownloadsOffTheNetwork() {
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
}

// Presses "Create Meeting Mode" and answers the question before its cloud language model.
bool createMeetingMode(AccessibleControls& window, const QString& answer) {
    return window.press(QStringLiteral("Create Meeting Mode")) &&
           TestEnvironment::waitUntil([] { return modeFiles().count(QStringLiteral("meeting.json")) == 1; },
                                      10s) &&
           window.find(QStringLiteral("Use a cloud model?")) && window.press(answer);
}

// Opens the pop-up shown with this choice with a click, types the start of an entry and takes it
// with Return, as a user does with the keyboard.
bool chooseInPopUp(AccessibleControls& window, const QString& shown, const QString& typed) {
    const std::optional<QRectF> frame = window.frame(shown, QStringLiteral("AXPopUpButton"));
    if (!frame || !DesktopSession::clickAt(frame->center().toPoint())) {
        return false;
    }
    // The list opens.
    TestEnvironment::waitUntil([] { return false; }, 500ms);
    return DesktopSession::typeText(typed) && DesktopSession::pressKeys(QStringLiteral("Return"));
}

// What the program wrote to its settings file.
QString storedSetting(const DefaultsKey<QString>& key) {
    const UserDefaults written(UserDefaults::standardFilePath());
    return key.read(written);
}

TEST(ModeEditor, AMeetingModeCreatedInTheWindowIsAFileThatItsEditorChanges) {
    keepDownloadsOffTheNetwork();
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    EXPECT_EQ(modeFiles().count(QStringLiteral("meeting.json")), 0u) << "a new user has no meeting mode";

    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Create Meeting Mode"))) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return modeFiles().count(QStringLiteral("meeting.json")) == 1; }, 10s));
    const nlohmann::json created = meetingMode();
    EXPECT_EQ(created.value("name", ""), "Meeting");
    EXPECT_FALSE(created.value("languageModelEnabled", true)) << "no cloud model before the user agrees";
    ASSERT_TRUE(window.find(QStringLiteral("Use a cloud model?")))
        << "the question of the editor's own switch";
    ASSERT_TRUE(window.press(QStringLiteral("Use Cloud Model")));
    EXPECT_TRUE(
        TestEnvironment::waitUntil([] { return meetingMode().value("languageModelEnabled", false); }, 10s))
        << meetingMode().dump(2);
    const bool systemAudio = meetingMode().value("useSystemAudio", false);

    ASSERT_TRUE(window.press(QStringLiteral("Record from system audio"), QStringLiteral("AXCheckBox")))
        << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return modeFiles()[QStringLiteral("meeting.json")].value("useSystemAudio", systemAudio) !=
                   systemAudio;
        },
        10s))
        << modeFiles()[QStringLiteral("meeting.json")].dump(2);
    EXPECT_TRUE(app.isRunning());
}

TEST(ModeEditor, TheWheelOverItsPopUpsScrollsThePageAndChangesNoChoice) {
    keepDownloadsOffTheNetwork();
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(createMeetingMode(window, QStringLiteral("Cancel"))) << app.output().toStdString();
    const nlohmann::json created = meetingMode();

    // The Language pop-up reads as its choice: the new mode's English.
    const QString popUp = QStringLiteral("AXPopUpButton");
    const QString language = QStringLiteral("English");
    const auto frameOfLanguage = [&] { return window.frame(language, popUp); };
    const std::optional<QRectF> before = frameOfLanguage();
    ASSERT_TRUE(before) << "the editor shows its Language pop-up";
    ASSERT_TRUE(DesktopSession::turnWheelAt(before->center().toPoint(), 3));
    std::optional<QRectF> scrolled;
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            scrolled = frameOfLanguage();
            return scrolled && scrolled->top() < before->top();
        },
        5s))
        << "the page does not scroll down, or the pop-up changed";
    ASSERT_TRUE(scrolled);
    ASSERT_TRUE(DesktopSession::turnWheelAt(scrolled->center().toPoint(), -3));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            const std::optional<QRectF> now = frameOfLanguage();
            return now && now->top() > scrolled->top();
        },
        5s))
        << "the page does not scroll back up, or the pop-up changed";
    // What a change would have saved by now.
    TestEnvironment::waitUntil([] { return false; }, 1s);
    EXPECT_EQ(modeFiles()[QStringLiteral("meeting.json")], created) << "the wheel changed the mode";
    EXPECT_TRUE(app.isRunning());
}

TEST(ModeEditor, GermanOnAnEnglishOnlyModelShowsItsTwinNotDownloadedWithItsDownload) {
    keepDownloadsOffTheNetwork();
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::baseEn()));
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(createMeetingMode(window, QStringLiteral("Cancel"))) << app.output().toStdString();
    ASSERT_EQ(meetingMode().value("voiceModelID", ""), "base.en") << "the model on disk";

    ASSERT_TRUE(chooseInPopUp(window, QStringLiteral("English"), QStringLiteral("German")));
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return meetingMode().value("language", "") == "de"; }, 10s))
        << meetingMode().dump(2);
    EXPECT_EQ(meetingMode().value("voiceModelID", ""), "base") << "the multilingual twin";
    const QString notDownloaded = Model::base().displayName() + QStringLiteral(", not downloaded");
    EXPECT_TRUE(window.find(notDownloaded, QStringLiteral("AXPopUpButton"))) << "the pop-up names it";
    EXPECT_FALSE(window.frames(Model::base().displayName() + QStringLiteral(" is not downloaded.")).empty());
    ASSERT_TRUE(window.press(QStringLiteral("Download…")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Download model")); }, 10s))
        << "its download prompt";

    ASSERT_TRUE(window.press(QStringLiteral("Back"), QStringLiteral("AXButton")));
    EXPECT_FALSE(window.frames(notDownloaded + QStringLiteral(" - German")).empty())
        << "the list says so too";
    EXPECT_TRUE(app.isRunning());
}

TEST(ModeEditor, AddSitesTakesTheTypedSiteAndAShortNameIsNotWrittenAndSaysSo) {
    keepDownloadsOffTheNetwork();
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(createMeetingMode(window, QStringLiteral("Cancel"))) << app.output().toStdString();

    ASSERT_TRUE(window.press(QStringLiteral("Add Sites")));
    // Typed as a user types: into whatever has the keyboard focus.
    ASSERT_TRUE(DesktopSession::typeText(QStringLiteral("docs.example.org")));
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] {
            return meetingMode().value("activationSites", nlohmann::json::array()) ==
                   nlohmann::json::array({"docs.example.org"});
        },
        10s))
        << meetingMode().dump(2);

    const std::optional<QRectF> name = window.frame(QStringLiteral("Name"), QStringLiteral("AXTextField"));
    ASSERT_TRUE(name);
    ASSERT_TRUE(DesktopSession::clickAt(name->center().toPoint()));
    ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(DesktopSession::typeText(QStringLiteral("X")));
    EXPECT_FALSE(
        window
            .frames(QStringLiteral("A name needs at least 2 characters; until then the mode keeps the "
                                   "name \u201cMeeting\u201d."))
            .empty());
    TestEnvironment::waitUntil([] { return false; }, 1s);
    EXPECT_EQ(meetingMode().value("name", ""), "Meeting") << "one character is not written";
    ASSERT_TRUE(DesktopSession::typeText(QStringLiteral("y")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return meetingMode().value("name", "") == "Xy"; }, 10s))
        << meetingMode().dump(2);
    EXPECT_TRUE(app.isRunning());
}

TEST(ModeEditor, TheSpecialModesPageAsksBeforeACloudModelAndSaysWhyItsLanguageStaysEnglish) {
    keepDownloadsOffTheNetwork();
    ASSERT_TRUE(DictationRig::installWhisperModel(Model::baseEn()));
    ModeSettings::parlaModeEnabled.write(true);
    ModeSettings::parlaModeVoiceModelID.write(Model::baseEn().id);
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Parla"))) << app.output().toStdString();

    ASSERT_TRUE(chooseInPopUp(window, QStringLiteral("English"), QStringLiteral("German")));
    EXPECT_FALSE(
        window
            .frames(Model::baseEn().displayName() +
                    QStringLiteral(" understands only English, so the language stays English. Choose a voice "
                                   "model for other languages first."))
            .empty());
    EXPECT_EQ(storedSetting(ModeSettings::parlaModeLanguage), "en");

    ASSERT_TRUE(chooseInPopUp(window, Model::baseEn().displayName(), Model::pvDeepgramNova2().name));
    ASSERT_TRUE(window.find(QStringLiteral("Use a cloud model?")));
    ASSERT_TRUE(window.press(QStringLiteral("Cancel")));
    TestEnvironment::waitUntil([] { return false; }, 1s);
    EXPECT_EQ(storedSetting(ModeSettings::parlaModeVoiceModelID), Model::baseEn().id)
        << "declined, nothing is stored";
    EXPECT_TRUE(app.isRunning());
}

} // namespace
