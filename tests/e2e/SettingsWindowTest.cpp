// The settings window of the real program, opened as a user would (a second start with the
// settings URL), driven over the accessibility bus and the keyboard: a switch on the configuration
// page lands in defaults.json, a word added on the vocabulary page and a replacement created on
// the replacements page land in settings.json; replacements typed one after the other; the
// configuration page in this desktop's words; the accessibility switch; a folder switch to a
// folder of long path that holds another application folder; an unplugged microphone; the
// replacement sheet at the window's smallest.

#include "App/TextDelivery.h"
#include "Audio/AudioManager.h"
#include "Core/AppFolders.h"
#include "Modes/ModeSettings.h"
#include "Platform/UserDefaults.h"
#include "Platform/linux/AtspiStatusSwitch.h"
#include "Views/Kit/AccessibilityConsent.h"
#include "Views/Settings/ConfigurationModel.h"
#include "support/AccessibleControls.h"
#include "support/AccessibleTexts.h"
#include "support/DesktopSession.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

nlohmann::json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// A switch's state as the accessibility bus reads it; none when there is no such switch.
std::optional<bool> switchState(AccessibleControls& window, const QString& name) {
    const auto value = window.value(name, QStringLiteral("AXCheckBox"));
    const auto* number = value ? std::get_if<AXNumber>(&value->value) : nullptr;
    return number ? std::optional<bool>(number->value == 1.0) : std::nullopt;
}

TEST(SettingsWindow, ChangesMadeInTheWindowAreStoredWhereTheProgramReadsThem) {
    DesktopSession::keepModelDownloadsLocal();
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();

    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Configuration"))) << "the sidebar row";
    ASSERT_TRUE(window.press(QStringLiteral("Push to Talk"))) << app.output().toStdString();
    const QString defaults = UserDefaults::standardFilePath();
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return readJson(defaults).value("pushToTalkEnabled", false); }, 10s))
        << readJson(defaults).dump();

    ASSERT_TRUE(window.press(QStringLiteral("Vocabulary")));
    ASSERT_TRUE(window.setText(QStringLiteral("Word"), QStringLiteral("Kubernetes")));
    ASSERT_TRUE(window.press(QStringLiteral("Add")));
    const QString settingsFile = appFolderPath() + QStringLiteral("/settings/settings.json");
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            const auto vocabulary = readJson(settingsFile).value("vocabulary", nlohmann::json::array());
            return std::find(vocabulary.begin(), vocabulary.end(), "Kubernetes") != vocabulary.end();
        },
        10s))
        << readJson(settingsFile).dump();

    ASSERT_TRUE(window.press(QStringLiteral("Text Replacements")));
    ASSERT_TRUE(window.press(QStringLiteral("Create Replacement")));
    ASSERT_TRUE(window.setText(QStringLiteral("Original"), QStringLiteral("brb")));
    ASSERT_TRUE(window.setText(QStringLiteral("Replacement"), QStringLiteral("be right back")));
    ASSERT_TRUE(window.press(QStringLiteral("Create & draft new")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            const auto replacements = readJson(settingsFile).value("replacements", nlohmann::json::array());
            return replacements.size() == 1 && replacements[0].value("original", "") == "brb" &&
                   replacements[0].value("with", "") == "be right back";
        },
        10s))
        << readJson(settingsFile).dump();
    EXPECT_TRUE(app.isRunning());
}

// Replacements typed one after the other with the keyboard alone: after Ctrl+Enter the next
// one begins in "Replace this".
TEST(SettingsWindow, ReplacementsTypedOneAfterTheOtherLandWhereTheyWereTyped) {
    DesktopSession::keepModelDownloadsLocal();
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Text Replacements")));
    ASSERT_TRUE(window.press(QStringLiteral("Create Replacement")));
    ASSERT_TRUE(DesktopSession::activateWindow(QStringLiteral("Settings")));
    for (const auto& [original, with] : {std::pair{"teh", "the"}, std::pair{"adn", "and"}}) {
        ASSERT_TRUE(DesktopSession::typeText(QString::fromUtf8(original)));
        ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("Tab")));
        ASSERT_TRUE(DesktopSession::typeText(QString::fromUtf8(with)));
        ASSERT_TRUE(DesktopSession::pressKeys(QStringLiteral("ctrl+Return")));
    }
    const QString settingsFile = appFolderPath() + QStringLiteral("/settings/settings.json");
    const auto stored = [&] {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& entry : readJson(settingsFile).value("replacements", nlohmann::json::array())) {
            pairs.emplace_back(entry.value("original", ""), entry.value("with", ""));
        }
        return pairs;
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return stored() == Pairs{{"adn", "and"}, {"teh", "the"}};
        },
        10s))
        << readJson(settingsFile).dump();
}

// At the window's smallest the replacement sheet keeps every field and button inside the window,
// and a replacement made there lands in settings.json.
TEST(SettingsWindow, TheReplacementSheetWorksAtTheSmallestWindow) {
    DesktopSession::keepModelDownloadsLocal();
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    const auto opened = DesktopSession::windowGeometry(QStringLiteral("Settings"));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(window.press(QStringLiteral("Text Replacements")));
    // Asked for less than its minimum, the window takes its smallest size for this page.
    ASSERT_TRUE(DesktopSession::placeWindow(QStringLiteral("Settings"), QRect(100, 100, 400, 300)));
    ASSERT_TRUE(window.press(QStringLiteral("Create Replacement")));
    TestEnvironment::waitUntil([] { return false; }, 500ms);
    const auto shown = DesktopSession::windowGeometry(QStringLiteral("Settings"));
    ASSERT_TRUE(shown);
    ASSERT_LT(shown->width(), opened->width()) << "the window took its smallest width";
    ASSERT_LT(shown->height(), opened->height());
    for (const QString& control : {QStringLiteral("Original"), QStringLiteral("Replacement"),
                                   QStringLiteral("Cancel"), QStringLiteral("Create & draft new")}) {
        const auto frame = window.frame(control);
        ASSERT_TRUE(frame) << control.toStdString();
        EXPECT_TRUE(QRectF(*shown).adjusted(-1, -1, 1, 1).contains(*frame))
            << control.toStdString() << " at " << frame->x() << "," << frame->y() << " " << frame->width()
            << "x" << frame->height();
    }
    ASSERT_TRUE(window.setText(QStringLiteral("Original"), QStringLiteral("omw")));
    ASSERT_TRUE(window.setText(QStringLiteral("Replacement"), QStringLiteral("on my way")));
    ASSERT_TRUE(window.press(QStringLiteral("Create & draft new")));
    const QString settingsFile = appFolderPath() + QStringLiteral("/settings/settings.json");
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            const auto replacements = readJson(settingsFile).value("replacements", nlohmann::json::array());
            return replacements.size() == 1 && replacements[0].value("with", "") == "on my way";
        },
        10s))
        << readJson(settingsFile).dump();
}

// The configuration page speaks of this desktop, and its delay labels say what they store.
TEST(SettingsWindow, TheConfigurationPageNamesWhatThisDesktopHas) {
    DesktopSession::keepModelDownloadsLocal();
    ConfigurationModel::showAdvancedFeatures.write(true);
    TextDelivery::restoreClipboardEnabled.write(true);
    TextDelivery::restoreClipboardTimeDelay.write(0.3);
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Configuration")));
    ASSERT_TRUE(window.find(QStringLiteral("Show in the task bar")));
    const QStringList texts = accessibleTexts(app.processId());
    for (const char* shown :
         {"Show in the task bar", "Start Recording on Tray Icon Click", "300 milliseconds"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown)))
            << shown << ": " << texts.join(u'|').toStdString();
    }
    const QRegularExpression otherDesktop(QStringLiteral("\\bMac\\b|macOS|\\bDock\\b|menu ?bar"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : texts) {
        EXPECT_FALSE(otherDesktop.match(text).hasMatch()) << text.toStdString();
    }
    EXPECT_EQ(TextDelivery::restoreClipboardTimeDelay.read(UserDefaults(UserDefaults::standardFilePath())),
              0.3);
}

// The desktop's accessibility service switched on from the settings, after the consent was shown,
// and its state read back from the desktop.
TEST(SettingsWindow, TheAccessibilitySwitchTurnsTheDesktopsServiceOnAndShowsItsState) {
    DesktopSession::keepModelDownloadsLocal();
    const auto before = AtspiStatusSwitch::isEnabled();
    ASSERT_TRUE(before.has_value()) << "the test session runs the accessibility bus";
    ASSERT_TRUE(AtspiStatusSwitch::setEnabled(false));
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Configuration")));
    EXPECT_EQ(switchState(window, AccessibilityConsent::title), std::optional<bool>(false))
        << accessibleTexts(app.processId()).join(u'|').toStdString();
    EXPECT_TRUE(accessibleTexts(app.processId()).contains(AccessibilityConsent::consent));

    ASSERT_TRUE(window.press(AccessibilityConsent::title, QStringLiteral("AXCheckBox")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return AtspiStatusSwitch::isEnabled() == true; }, 10s));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return switchState(window, AccessibilityConsent::title) == std::optional<bool>(true); }, 10s));
    AtspiStatusSwitch::setEnabled(*before);
}

// Switching to a folder (of a long path) that holds another parlavinetto folder, without modes
// and without models, while the Parla mode is on: the new folder gets the default mode, which
// stays active, the old folder's cloud models are no longer listed, and the page stays inside
// its window.
TEST(SettingsWindow, AFolderSwitchReadsEveryStoreFromTheNewFolder) {
    DesktopSession::keepModelDownloadsLocal();
    ConfigurationModel::showAdvancedFeatures.write(true);
    ModeSettings::parlaModeEnabled.write(true);
    TestFiles::writeFile(
        appFolderPath() + QStringLiteral("/models/OLD.json"),
        R"({"id": "OLD", "name": "Old team model", "providerID": "openai", "modelID": "gpt-4o",
                             "APIKey": ""})");
    const QString target = TestEnvironment::home() + u'/' + QString(80, u'd') + u'/' + QString(80, u'e');
    TestFiles::writeFile(target + QStringLiteral("/parlavinetto/settings/settings.json"),
                         R"({"vocabulary": [], "replacements": []})");
    TestFiles::writeFile(
        target + QStringLiteral("/parlavinetto/models/NEW.json"),
        R"({"id": "NEW", "name": "New team model", "providerID": "openai", "modelID": "gpt-4o",
                             "APIKey": ""})");
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return ModeSettings::activeModeKey.read(UserDefaults(UserDefaults::standardFilePath())) ==
                   "default";
        },
        10s));

    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Configuration")));
    const QStringList controls{QStringLiteral("Change folder..."), QStringLiteral("Push to Talk"),
                               QStringLiteral("Simulate keypresses")};
    std::map<QString, QRectF> before;
    for (const QString& control : controls) {
        const auto frame = window.frame(control);
        ASSERT_TRUE(frame) << control.toStdString();
        before[control] = *frame;
    }
    ASSERT_TRUE(window.press(QStringLiteral("Change folder...")));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Select a Folder")); }, 10s));
    ASSERT_TRUE(window.setText(QStringLiteral("Directory:"), target));
    ASSERT_TRUE(window.press(QStringLiteral("Choose")));
    ASSERT_TRUE(window.press(QStringLiteral("Confirm"))) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return AppFolderKeys::appFolderDirectory.read(UserDefaults(UserDefaults::standardFilePath())) ==
                   target;
        },
        10s))
        << app.output().toStdString();
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/parlavinetto/modes/default.json")).isFile());
    EXPECT_EQ(ModeSettings::activeModeKey.read(UserDefaults(UserDefaults::standardFilePath())),
              QStringLiteral("default"))
        << "the mode the user had, not the Parla mode";

    // However long the outcome's path, the page keeps its width: every switch and button stays
    // where it was, inside the window.
    const auto shown = DesktopSession::windowGeometry(QStringLiteral("Settings"));
    ASSERT_TRUE(shown);
    for (const QString& control : controls) {
        const auto frame = window.frame(control);
        ASSERT_TRUE(frame) << control.toStdString();
        EXPECT_EQ(frame->left(), before[control].left()) << control.toStdString();
        EXPECT_LE(frame->right(), shown->right() + 1) << control.toStdString();
    }

    ASSERT_TRUE(window.press(QStringLiteral("AI Models")));
    ASSERT_TRUE(window.press(QStringLiteral("Language models")));
    EXPECT_TRUE(window.find(QStringLiteral("Delete New team model (Cloud)"), {}, 10s));
    EXPECT_FALSE(window.find(QStringLiteral("Delete Old team model (Cloud)"), {}, 2s))
        << "the old folder's model is not listed";
}

// A chosen microphone that goes away stays named in the picker while the default input records.
TEST(SettingsWindow, AnUnpluggedMicrophoneIsNamedAsNotConnected) {
    DesktopSession::keepModelDownloadsLocal();
    // A second microphone of its own, beside the session's.
    QProcess load;
    load.start(QStringLiteral("pactl"),
               {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                QStringLiteral("source_name=travelmic"), QStringLiteral("master=micfeed.monitor"),
                QStringLiteral("source_properties=device.description=Travel-Headset")});
    ASSERT_TRUE(load.waitForFinished(10000) && load.exitCode() == 0);
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    struct Unplugged {
        QString module;
        ~Unplugged() {
            if (!module.isEmpty()) {
                DesktopSession::pactl({QStringLiteral("unload-module"), module});
            }
        }
    } unplugAtTheEnd{module};
    AudioSettings::useDefaultAudioDevice.write(false);
    AudioSettings::selectedDeviceID.write(QStringLiteral("travelmic"));
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("Audio")));
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return accessibleTexts(app.processId()).contains(QStringLiteral("Travel-Headset")); }, 15s));

    ASSERT_TRUE(DesktopSession::pactl({QStringLiteral("unload-module"), module}));
    unplugAtTheEnd.module.clear();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return accessibleTexts(app.processId())
                .contains(QStringLiteral("Travel-Headset (not connected)"));
        },
        20s))
        << accessibleTexts(app.processId()).join(u'|').toStdString();
    EXPECT_EQ(AudioSettings::selectedDeviceID.read(UserDefaults(UserDefaults::standardFilePath())),
              QStringLiteral("travelmic"))
        << "the choice is kept for when it is back";
}

} // namespace
