// A dictation in the real program whose mode uses a voice model that is not on disk: instead of
// recording, the program opens the "Download model" prompt, which names the model, and a press
// of its download control (as a screen reader user would press it) brings the file from the
// model-file fixture server into the support folder.

#include "Core/AppFolders.h"
#include "Models/Model.h"
#include "support/AccessibleControls.h"
#include "support/DictationSession.h"
#include "support/ModelFileReplies.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ModelDownloadPrompt, ADictationWhoseModelIsNotOnDiskOpensThePromptThatDownloadsIt) {
    DictationSession session;
    const Model& model = Model::tiny();
    session.http.setReply("GET", "/" + model.fileName().toUtf8(), modelFileReply(model));
    Mode mode;
    mode.key = QStringLiteral("local");
    mode.name = QStringLiteral("Local");
    mode.voiceModelID = model.id;
    ASSERT_TRUE(session.useMode(mode));
    ASSERT_FALSE(QFile::exists(model.localURL()));
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();

    ASSERT_TRUE(session.pressToggle());
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] { return RunningApp::windowIsShown(QStringLiteral("Download model")); }, 30s))
        << session.app().output().toStdString();
    const QString title = QStringLiteral("Download ") + model.name + QStringLiteral(" model");
    const QString message =
        QStringLiteral("Your mode has the ") + model.name +
        QStringLiteral(" model selected but you dont have it downloaded. Hit the download "
                       "button below to install it.");
    QStringList shown;
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] {
            shown = session.shownTexts();
            return shown.contains(title) && shown.contains(message);
        },
        10s))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Size ") + model.size))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(DictationSession::recordingFolders().isEmpty()) << "nothing is recorded without the model";

    AccessibleControls controls(session.app().processId());
    ASSERT_TRUE(controls.press(QStringLiteral("Download ") + model.displayName()));
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return QFile::exists(model.localURL()); }, 60s))
        << session.app().output().toStdString();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.shownTexts().contains(QStringLiteral("Downloaded")); }, 20s));
    QFile::remove(model.localURL());
}

} // namespace
