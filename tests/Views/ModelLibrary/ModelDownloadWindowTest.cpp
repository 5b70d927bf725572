// The "Download model" window over the real ModelManager and a fixture server: the model's name
// and size, the progress, and a failure that says why and offers the download again.

#include "Views/ModelLibrary/ModelDownloadWindow.h"

#include "Core/Alerts.h"
#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Views/ModelLibrary/ModelCardElements.h"
#include "support/FixtureHttpServer.h"
#include "support/ModelFileReplies.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

// A progress above 0 wins over a failure: the third row passes 0.42 together with an old failure
// and still expects "Downloading 42 %". The failure text appears at progress 0.0, and without a
// failure that progress gives an empty text.
TEST(ModelDownloadStatus, TextOfEachState) {
    const std::vector<std::tuple<double, std::optional<QString>, QString>> table{
        {0.0, std::nullopt, ""},
        {0.01, std::nullopt, "Downloading 1 %"},
        {0.42, QStringLiteral("old failure"), "Downloading 42 %"},
        {1.0, std::nullopt, "Downloaded"},
        {0.0, QStringLiteral("Connection refused"),
         "The download failed: Connection refused\nClick the download button to try again."},
    };
    for (const auto& [progress, failure, text] : table) {
        EXPECT_EQ(downloadStatusText(progress, failure), text) << progress;
    }
}

// Just the two ends of the range are special. At 0.0 the control starts a download, at 1.0 it
// turns green and takes no click, and each value tried between them, 0.01 as well as 0.999, keeps
// the stop control. The third value is the progress itself, except at 1.0, where it is empty
// instead of 1.0.
TEST(ModelDownloadPrompt, TheControlOfEachProgress) {
    using State = DownloadPromptState;
    const QString download = QStringLiteral("arrow.down.circle.fill");
    const QString stop = QStringLiteral("stop.circle");
    const std::vector<std::pair<double, State>> table{
        {0.0, {download, State::Tint::accent, 0.0, State::Click::download}},
        {0.01, {stop, State::Tint::text, 0.01, State::Click::cancel}},
        {0.5, {stop, State::Tint::text, 0.5, State::Click::cancel}},
        {0.999, {stop, State::Tint::text, 0.999, State::Click::cancel}},
        {1.0, {download, State::Tint::green, std::nullopt, State::Click::none}},
    };
    for (const auto& [progress, state] : table) {
        EXPECT_EQ(State::forProgress(progress), state) << progress;
    }
}

TEST(ModelDownloadWindow, TitleAndMessageNameTheModel) {
    // The folder is removed before the manager is built, so a model file from an earlier test
    // can't make this model look downloaded.
    QDir(applicationSupportFolderURL()).removeRecursively();
    ModelManager manager;
    ModelDownloadWindow window(manager, Model::small());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Download model"));
    QStringList texts;
    // The labels are searched by their text, so the test doesn't depend on their order or nesting
    // in the window.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Download Standard model"))) << texts.join('|').toStdString();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Your mode has the Standard model selected but you dont have it "
                                      "downloaded. Hit the download button below to install it.")));
    EXPECT_EQ(window.control()->symbol(), QStringLiteral("arrow.down.circle.fill"));
    EXPECT_EQ(window.control()->ring()->progress(), 0.0);
    EXPECT_EQ(window.width(), 350);
}

TEST(ModelDownloadWindow, AFailureSaysWhyAndTheDownloadCanBeRetried) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    // The server has to be running before its base URL is stored, and the setting has to be in
    // place before the download starts. The "/files/" ending matches the target below: "/files/"
    // plus the model's file name.
    ModelSourceKeys::modelFileServerAddress.write(server.baseUrl() + QStringLiteral("/files/"));
    QDir(applicationSupportFolderURL()).removeRecursively();
    auto alerts = std::make_shared<RecordingAlertPresenter>();
    setAlertPresenter(alerts);
    const Model& model = Model::mediumDistil();
    const QByteArray target = "/files/" + model.fileName().toUtf8();
    server.setReply("GET", target, Reply::text(404, "missing"));
    {
        // The inner scope destroys the window first and then the manager it refers to, both before
        // the alert presenter and the server address are put back below.
        ModelManager manager(std::make_shared<QtHttpClient>());
        ModelDownloadWindow window(manager, model);
        window.show();
        const auto labels = window.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* label) { return label->text() == QStringLiteral("800 MB"); }));
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == QStringLiteral("Download Pro model");
        }));

        QTest::mouseClick(window.control(), Qt::LeftButton);
        // The wait asks just for the fixed start of the message. The reason after it is checked
        // separately and must name the 404 that the server replied.
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return window.statusLabel()->text().startsWith(QStringLiteral("The download failed: ")); },
            10s));
        EXPECT_TRUE(window.statusLabel()->text().contains(QStringLiteral("404")));
        // The longer text still shows whole at the smallest the window gets.
        window.resize(window.minimumSize().expandedTo(window.minimumSizeHint()));
        TestEnvironment::processEvents();
        // Every label must have at least the height that its text needs when wrapped at the width
        // it was given. A lower label would cut off its last lines.
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        // The failure text can show while the manager still has the task, so the test waits until
        // the task is gone before it expects the download symbol again.
        TestEnvironment::waitUntil([&] { return !manager.hasDownloadTask(model.id); });
        TestEnvironment::processEvents();
        EXPECT_EQ(window.control()->symbol(), QStringLiteral("arrow.down.circle.fill"));

        // The same target now answers with the model's file, so a second click on the same control
        // has to be enough to recover, without a new window or manager.
        server.setReply("GET", target, modelFileReply(model));
        QTest::mouseClick(window.control(), Qt::LeftButton);
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [&] { return window.statusLabel()->text() == QStringLiteral("Downloaded"); }, 20s));
        EXPECT_TRUE(QFile::exists(model.localURL()));
    }
    // The downloaded file, the presenter and the server address outlive the objects of this test,
    // so they are reset here for the tests that follow.
    QFile::remove(model.localURL());
    setAlertPresenter(nullptr);
    ModelSourceKeys::modelFileServerAddress.write(ModelSourceKeys::modelFileServerAddress.defaultValue());
}

} // namespace
