// The real program started on a home whose files of the user cannot be read (each stands as a
// folder where the file should be, which no one can read as a file, root included) or do not parse:
// each is told in one alert that names it, the copy kept aside is named, and nothing is written in
// the place of what cannot be read: no second default mode, the active mode stays, and a settings
// file that cannot be read brings no onboarding.

#include "Core/AppSwitches.h"
#include "Modes/ModeSettings.h"
#include "Platform/UserDefaults.h"
#include "support/AccessibleTexts.h"
#include "support/KeptAsideFiles.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString appFolder() {
    return TestEnvironment::documentsFolder() + QStringLiteral("/parlavinetto");
}

class UnreadableFilesTest : public testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the desktop of the test session";
        }
        QDir(appFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(appFolder() + QStringLiteral("/modes")));
        ASSERT_TRUE(QDir().mkpath(appFolder() + QStringLiteral("/settings")));
        AppSwitches::completedOnboarding.write(true);
        ModeSettings::activeModeKey.write(QStringLiteral("default"));
    }

    // Starts the program and waits until its windows say `text` (an alert's title).
    bool launchUntilShown(const QString& text) {
        app.showToAccessibility();
        if (!app.start() ||
            !app.waitForLine(RunningApp::loggedLine(QStringLiteral("Launch finished")), 60s)) {
            return false;
        }
        return TestEnvironment::waitUntil(
            [&] {
                shown = accessibleTexts(app.processId());
                return shown.contains(text);
            },
            60s);
    }

    // The message under the alert whose title is `title`, once there is exactly one such alert.
    QString toldUnder(const QString& title) const {
        if (shown.count(title) != 1) {
            return {};
        }
        const auto at = shown.indexOf(title);
        return shown.mid(at + 1).join(u' ');
    }

    std::string state() { return shown.join(u'|').toStdString() + "\n" + app.output().toStdString(); }

    RunningApp app;
    QStringList shown;
};

TEST_F(UnreadableFilesTest, AModeAndTheVocabularyThatCannotBeReadAreToldAndNotReplaced) {
    const QString modeFile = appFolder() + QStringLiteral("/modes/default.json");
    const QString settingsFile = appFolder() + QStringLiteral("/settings/settings.json");
    ASSERT_TRUE(QDir().mkpath(modeFile));
    ASSERT_TRUE(QDir().mkpath(settingsFile));

    ASSERT_TRUE(launchUntilShown(QStringLiteral("A mode cannot be read"))) << state();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            shown = accessibleTexts(app.processId());
            return shown.contains(QStringLiteral("The vocabulary and replacements cannot be read"));
        },
        30s))
        << state();
    EXPECT_TRUE(toldUnder(QStringLiteral("A mode cannot be read")).contains(modeFile)) << state();
    EXPECT_TRUE(
        toldUnder(QStringLiteral("The vocabulary and replacements cannot be read")).contains(settingsFile))
        << state();

    // Nothing took their place.
    EXPECT_EQ(QDir(appFolder() + QStringLiteral("/modes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("default.json")});
    UserDefaults stored(UserDefaults::standardFilePath());
    EXPECT_EQ(ModeSettings::activeModeKey.read(stored), QStringLiteral("default"));
    EXPECT_TRUE(app.isRunning());
}

TEST_F(UnreadableFilesTest, AModeFileThatDoesNotParseIsToldWithWhereItWasKept) {
    const QString modeFile = appFolder() + QStringLiteral("/modes/work.json");
    {
        QFile file(modeFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"key\": \"work\", \"name\": ");
    }
    ASSERT_TRUE(launchUntilShown(QStringLiteral("A mode could not be read"))) << state();
    const QStringList kept = keptAsideFiles(modeFile);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(toldUnder(QStringLiteral("A mode could not be read")).contains(kept.front())) << state();
}

TEST_F(UnreadableFilesTest, ASettingsFileThatCannotBeReadIsToldAndBringsNoOnboarding) {
    const QString defaultsFile = UserDefaults::standardFilePath();
    ASSERT_TRUE(QFile::remove(defaultsFile));
    ASSERT_TRUE(QDir().mkpath(defaultsFile));

    const bool told = launchUntilShown(QStringLiteral("The settings cannot be read"));
    const QString message = toldUnder(QStringLiteral("The settings cannot be read"));
    const bool onboarding = RunningApp::windowIsShown(QStringLiteral("Welcome to parlavinetto"));
    QDir(defaultsFile).removeRecursively();
    // The test's own store writes its file again, for the tests after this one.
    UserDefaults::standard().open(defaultsFile);
    TestEnvironment::keepAddressesLocal();

    ASSERT_TRUE(told) << state();
    EXPECT_TRUE(message.contains(defaultsFile)) << state();
    EXPECT_TRUE(message.contains(QStringLiteral("not kept"))) << state();
    EXPECT_FALSE(onboarding);
}

} // namespace
