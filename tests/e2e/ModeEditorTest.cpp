// The Modes tab of the real program on an empty home, opened with the settings URL and driven
// over the accessibility bus: "Create Meeting Mode" writes a mode file and opens its editor, a
// switch in that editor changes the file, and the wheel over its pop-ups scrolls the page without
// changing them.

#include "Core/AppFolders.h"
#include "Models/ModelSources.h"
#include "support/AccessibleControls.h"
#include "support/DesktopSession.h"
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

TEST(ModeEditor, AMeetingModeCreatedInTheWindowIsAFileThatItsEditorChanges) {
    // Model downloads go nowhere: this machine, on a port where nothing listens.
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    EXPECT_EQ(modeFiles().count(QStringLiteral("meeting.json")), 0u) << "a new user has no meeting mode";

    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Create Meeting Mode"))) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return modeFiles().count(QStringLiteral("meeting.json")) == 1; }, 10s));
    const nlohmann::json created = modeFiles()[QStringLiteral("meeting.json")];
    EXPECT_EQ(created.value("name", ""), "Meeting");
    const bool systemAudio = created.value("useSystemAudio", false);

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
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Create Meeting Mode"))) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return modeFiles().count(QStringLiteral("meeting.json")) == 1; }, 10s));
    const nlohmann::json created = modeFiles()[QStringLiteral("meeting.json")];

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

} // namespace
