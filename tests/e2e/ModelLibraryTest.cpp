// The model library of the real program, opened from the settings window as a user would and
// driven over the accessibility bus, with every address pointed at a fixture server on this
// machine: a voice model downloaded from its card lands in the support folder, and a cloud model
// added with the sheet passes its connection test, is saved with its key in the session's
// Secret Service and nowhere in the program's JSON files; the delete alert of a model that shares
// its name with another names it as its card does.

#include "Core/AppFolders.h"
#include "Core/ProviderAddresses.h"
#include "Models/Model.h"
#include "Models/ModelSources.h"
#include "Platform/UserDefaults.h"
#include "Platform/linux/LibsecretSecretStore.h"
#include "support/AccessibleControls.h"
#include "support/AccessibleTexts.h"
#include "support/DesktopSession.h"
#include "support/FixtureHttpServer.h"
#include "support/ModelFileReplies.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

// Every JSON file the program keeps below its application folder and in its defaults.
QString everyJsonFile() {
    QString all;
    for (const QString& root :
         {appFolderPath(), QFileInfo(UserDefaults::standardFilePath()).absolutePath()}) {
        QDirIterator files(root, {QStringLiteral("*.json")}, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                all += QString::fromUtf8(file.readAll());
            }
        }
    }
    return all;
}

std::optional<QString> savedModelId() {
    const QDir folder(appFolderPath() + QStringLiteral("/models"));
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
    if (files.size() != 1) {
        return std::nullopt;
    }
    return QFileInfo(files.first()).completeBaseName();
}

TEST(ModelLibrary, ADownloadFromACardAndACloudModelAddedWithItsKeyInTheKeyring) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    const Model& tiny = Model::tiny();
    server.setReply("HEAD", "/files/" + tiny.fileName().toUtf8(), Reply::text(200, ""));
    server.setReply("GET", "/files/" + tiny.fileName().toUtf8(), modelFileReply(tiny));
    server.setReply("GET", "/v1/models", Reply::text(200, R"({"data":[]})", "application/json"));
    server.setReply("GET", "/api/tags",
                    Reply::text(200, R"({"models":[{"name":"llama3:8b"}]})", "application/json"));
    // The hub is a port where nothing listens, so the file server serves the model.
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(server.baseUrl() + QStringLiteral("/files/"));
    ProviderAddressKeys::openai.write(server.baseUrl());
    ProviderAddressKeys::ollama.write(server.baseUrl());

    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();

    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("AI Models"))) << "the sidebar row";
    ASSERT_TRUE(window.press(QStringLiteral("Download ") + tiny.displayName())) << app.output().toStdString();
    const QString modelFile = applicationSupportFolderURL() + u'/' + tiny.fileName();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return QFileInfo(modelFile).size() == modelFileBody(tiny).size(); }, 30s))
        << app.output().toStdString();
    EXPECT_NE(window.find(QStringLiteral("Delete ") + tiny.displayName(), {}, 10s), nullptr);

    ASSERT_TRUE(window.press(QStringLiteral("Add Model")));
    ASSERT_TRUE(window.setText(QStringLiteral("API Key"), QStringLiteral("sk-e2e-secret")));
    ASSERT_TRUE(window.press(QStringLiteral("Test Connection")));
    ASSERT_TRUE(window.press(QStringLiteral("Save Model"))) << app.output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return savedModelId().has_value(); }, 10s));
    EXPECT_EQ(server.requestCount("GET", "/v1/models"), 1);

    LibsecretSecretStore keyring;
    const auto stored = keyring.read(*savedModelId());
    ASSERT_TRUE(stored) << stored.error().toStdString();
    EXPECT_EQ(stored.value(), QStringLiteral("sk-e2e-secret"));
    EXPECT_FALSE(everyJsonFile().contains(QStringLiteral("sk-e2e-secret")));
    (void)keyring.remove(*savedModelId());
    EXPECT_TRUE(app.isRunning());
}

TEST(ModelLibrary, TheDeleteAlertNamesTheModelAsItsCardDoes) {
    DesktopSession::keepModelDownloadsLocal();
    // Two models are called "Fast": the English one is on disk.
    const Model& english = Model::tinyEn();
    const QString modelFile = applicationSupportFolderURL() + u'/' + english.fileName();
    ASSERT_TRUE(QDir().mkpath(applicationSupportFolderURL()));
    {
        QFile file(modelFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("model");
    }
    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("AI Models")));
    ASSERT_TRUE(window.press(QStringLiteral("Delete Fast (English)"))) << app.output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return accessibleTexts(app.processId())
                .contains(QStringLiteral("This will permanently delete the Fast (English) model file"));
        },
        10s))
        << accessibleTexts(app.processId()).join(u'|').toStdString();
    ASSERT_TRUE(window.press(QStringLiteral("Delete"), QStringLiteral("AXButton")));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !QFile::exists(modelFile); }, 10s));
}

TEST(ModelLibrary, ADownloadCutOffHalfwayIsDeletedAndTheCardSaysWhy) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    const Model& tiny = Model::tiny();
    // No length announced, and the connection ends halfway.
    Reply cut = modelFileReply(tiny);
    cut.announcedLength = std::optional<qint64>();
    cut.closeAfterBytes = modelFileBody(tiny).size() / 2;
    server.setReply("GET", "/files/" + tiny.fileName().toUtf8(), cut);
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:1/"));
    ModelSourceKeys::modelFileServerAddress.write(server.baseUrl() + QStringLiteral("/files/"));

    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    AccessibleControls window(app.processId());
    ASSERT_TRUE(window.press(QStringLiteral("AI Models"))) << "the sidebar row";
    ASSERT_TRUE(window.press(QStringLiteral("Download ") + tiny.displayName())) << app.output().toStdString();
    const QString deleted = QStringLiteral("ERROR: The download of ") + tiny.name +
                            QStringLiteral(" was deleted: The downloaded file is incomplete or damaged (");
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return app.output().contains(deleted); }, 60s))
        << app.output().toStdString();
    const QString modelFile = applicationSupportFolderURL() + u'/' + tiny.fileName();
    EXPECT_FALSE(QFile::exists(modelFile));
    EXPECT_TRUE(QDir(applicationSupportFolderURL())
                    .entryList({QStringLiteral(".*download*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    EXPECT_NE(window.find(QStringLiteral("Download ") + tiny.displayName(), {}, 10s), nullptr)
        << "the card offers the download again";
    EXPECT_TRUE(app.isRunning());
}

} // namespace
