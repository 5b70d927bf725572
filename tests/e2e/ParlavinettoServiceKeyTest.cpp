// The real application with a mode whose language model is one of the "pv-" models, served by a
// fixture of the parlavinetto service: with the service key stored the way the README tells
// (secret-tool, in the session's keyring) the request carries it and the rewritten text is
// delivered; once the key is removed, an alert says which key is missing and the transcript is
// delivered instead. The key never shows in the application's output.

#include "Modes/ParlavinettoServiceKey.h"

#include "Core/AppSwitches.h"
#include "Core/ProviderAddresses.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Modes/Mode.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/FixtureHttpServer.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

const QString serviceKey = QStringLiteral("pk-e2e-3f9a71");

QString prefixed(const QString& line) {
    return QStringLiteral("[parlavinetto] ") + line;
}

// The attributes the README gives for the key's keyring item.
QStringList keyAttributes() {
    return {QStringLiteral("xdg:schema"), QStringLiteral("app.parlavinetto.Secret"),
            QStringLiteral("account"), ParlavinettoServiceKey::keyringAccount};
}

int secretTool(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// True once the keyring holds no such item (clearing a missing item fails, so the lookup tells).
bool removeKey() {
    secretTool(QStringList{QStringLiteral("clear")} + keyAttributes());
    return secretTool(QStringList{QStringLiteral("lookup")} + keyAttributes()) == 1;
}

// The keyring outlives the test; its item must not.
struct KeyringCleanup {
    ~KeyringCleanup() { removeKey(); }
};

bool alertIsShown() {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^parlavinetto$")});
    return search.waitForFinished(5000) && search.exitCode() == 0 && !search.readAll().trimmed().isEmpty();
}

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

bool writeActiveMode() {
    Mode mode;
    mode.languageModelEnabled = true;
    mode.languageModelID = Model::pvGpt4oMini().id;
    mode.prompt = QStringLiteral("Rewrite the text politely.");
    return DictationSession::writeMode(mode);
}

TEST(ParlavinettoServiceKey, APvModelGetsTheStoredKeyAndWithoutOneTheTranscriptIsDelivered) {
    KeyringCleanup cleanup;
    ASSERT_TRUE(removeKey());
    FixtureHttpServer service;
    ASSERT_TRUE(service.start());
    service.setReply("POST", "/v1/chat/completions",
                     FixtureHttpServer::Reply::chunked(
                         200, {"data: {\"choices\":[{\"delta\":{\"content\":\"<pv_response_content>Dear "
                               "reader, hello.</pv_response_content>\"}}]}\n\n",
                               "data: [DONE]\n\n"}));
    service.setReply("GET", "/" + Model::vadV1().fileName().toUtf8(),
                     FixtureHttpServer::Reply::generated(4096));
    ProviderAddressKeys::parlavinetto.write(service.baseUrl());
    ModelSourceKeys::modelFileServerAddress.write(service.baseUrl() + u'/');
    AppSwitches::completedOnboarding.write(true);
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    ASSERT_TRUE(writeActiveMode());
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the test")), 0.3, 0.3),
        QStringLiteral("speech.wav"));
    ASSERT_FALSE(speech.isEmpty());

    // Stored as the README says: the key on standard input, the item's attributes as arguments.
    ASSERT_EQ(
        secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=parlavinetto service key")} +
                       keyAttributes(),
                   serviceKey.toUtf8()),
        0);

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Launch finished")), 60s))
        << app.output().toStdString();

    EXPECT_EQ(app.runAgain({speech}), 0);
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [] {
            const QStringList folders = DictationSession::recordingFolders();
            return folders.size() == 1 &&
                   DictationSession::metadataOf(folders.front())["llmResult"].is_string();
        },
        300s))
        << app.output().toStdString();
    const std::vector<FixtureHttpServer::Request> sent = service.requests();
    const auto chat = std::find_if(sent.begin(), sent.end(), [](const FixtureHttpServer::Request& request) {
        return request.target == "/v1/chat/completions";
    });
    ASSERT_NE(chat, sent.end());
    EXPECT_EQ(chat->header("Authorization"), "Bearer " + serviceKey.toUtf8());
    const nlohmann::json body = nlohmann::json::parse(chat->body.toStdString(), nullptr, false);
    EXPECT_EQ(body["model"], Model::pvGpt4oMini().id.toStdString());
    EXPECT_EQ(DictationSession::metadataOf(DictationSession::recordingFolders().front())["llmResult"],
              "Dear reader, hello.");
    EXPECT_TRUE(TestEnvironment::waitUntil([] {
        return clipboardText() == QStringLiteral("Dear reader, hello.");
    })) << clipboardText().toStdString();
    EXPECT_FALSE(alertIsShown());

    // The key is read for every request: removed, the next dictation sends nothing.
    ASSERT_TRUE(removeKey());
    const size_t requestsBefore = service.requests().size();
    EXPECT_EQ(app.runAgain({speech}), 0);
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return alertIsShown(); }, 300s))
        << app.output().toStdString();
    EXPECT_TRUE(app.output().contains(QStringLiteral("account = \"parlavinetto-service\"")))
        << "the log says which key is missing: " << app.output().toStdString();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([] { return DictationSession::recordingFolders().size() == 2; }, 60s));
    const QString second = DictationSession::recordingFolders().back();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return DictationSession::metadataOf(second).is_object(); }, 60s));
    const QString transcript =
        QString::fromStdString(DictationSession::metadataOf(second).value("result", std::string()));
    EXPECT_FALSE(transcript.trimmed().isEmpty());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return clipboardText() == transcript; }, 60s))
        << "the transcript is delivered: " << clipboardText().toStdString();
    EXPECT_TRUE(DictationSession::metadataOf(second)["llmResult"].is_null());
    EXPECT_EQ(service.requests().size(), requestsBefore);

    EXPECT_FALSE(app.output().contains(serviceKey)) << "the key is never logged";
    EXPECT_TRUE(app.isRunning());
}

} // namespace
