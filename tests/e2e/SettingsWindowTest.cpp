// The settings window of the real program, opened as a user would (a second start with the
// settings URL), driven over the accessibility bus: a switch on the configuration page lands in
// defaults.json, a word added on the vocabulary page and a replacement created on the
// replacements page land in settings.json.

#include "Core/AppFolders.h"
#include "Models/ModelSources.h"
#include "Platform/UserDefaults.h"
#include "support/AccessibleControls.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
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

TEST(SettingsWindow, ChangesMadeInTheWindowAreStoredWhereTheProgramReadsThem) {
    // Model downloads go nowhere: this machine, on a port where nothing listens.
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:1/"));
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

} // namespace
