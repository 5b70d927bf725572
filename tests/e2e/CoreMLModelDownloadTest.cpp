// A CoreML model downloaded from its card in the real program's model library, with the model hub
// on a fixture server: a download the hub refuses is shown and can be started again, and a
// download cut off by the end of the program is not taken for the model at the next start.

#include "Core/AppFolders.h"
#include "Models/Model.h"
#include "Models/ModelSources.h"
#include "support/AccessibleControls.h"
#include "support/DesktopSession.h"
#include "support/FixtureHttpServer.h"
#include "support/RunningApp.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using DesktopSession::appLine;
using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

const QByteArray modelFileTarget = "/hub/ggerganov/whisper.cpp/resolve/main/ggml-small.en.bin?download=true";

// Opens the voice models with the experimental ones shown, where the CoreML models are listed.
bool openExperimentalModels(AccessibleControls& window) {
    return window.press(QStringLiteral("AI Models")) &&
           window.press(QStringLiteral("Show experimental models"));
}

TEST(CoreMLModelDownload, ARefusedOrCutOffDownloadLeavesTheModelToBeDownloadedAgain) {
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setReply("GET", modelFileTarget, Reply::text(404, "Not Found"));
    ModelSourceKeys::modelHubAddress.write(server.baseUrl() + QStringLiteral("/hub/"));
    const Model& model = Model::axSmallEn();
    const QString download = QStringLiteral("Download ") + model.displayName();

    RunningApp app;
    ASSERT_TRUE(app.startWithSettingsOpen()) << app.output().toStdString();
    {
        AccessibleControls window(app.processId());
        ASSERT_TRUE(openExperimentalModels(window)) << app.output().toStdString();
        ASSERT_TRUE(window.press(download)) << app.output().toStdString();
        EXPECT_TRUE(app.waitForLine(
            appLine(QStringLiteral("Alert: Error downloading Standard Turbo (English) model")), 30s))
            << app.output().toStdString();
        ASSERT_NE(window.find(download, {}, 10s), nullptr) << "the card offers the download again";

        Reply held = Reply::generated(4 * 1024 * 1024, "lmgg");
        held.holdAfterBytes = 1024 * 1024;
        server.setReply("GET", modelFileTarget, held);
        ASSERT_TRUE(window.press(download)) << app.output().toStdString();
        ASSERT_NE(window.find(QStringLiteral("Stop downloading ") + model.displayName(), {}, 30s), nullptr)
            << app.output().toStdString();
        EXPECT_EQ(server.requestCount("GET", modelFileTarget), 2);
        EXPECT_FALSE(QDir(model.localURL()).exists()) << "no model folder while its file is still coming";
    }
    ASSERT_TRUE(app.sendSignal(SIGKILL));
    app.waitForExit(10s);

    RunningApp again;
    ASSERT_TRUE(again.startWithSettingsOpen()) << again.output().toStdString();
    AccessibleControls window(again.processId());
    ASSERT_TRUE(openExperimentalModels(window)) << again.output().toStdString();
    EXPECT_EQ(window.find(QStringLiteral("Delete ") + model.displayName(), {}, 3s), nullptr)
        << "half a download is not an installed model";
    EXPECT_NE(window.find(download, {}, 10s), nullptr) << again.output().toStdString();
    server.release();
}

} // namespace
