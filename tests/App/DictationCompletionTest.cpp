// The end of a dictation: delivery without a language model, and the rewrite by a cloud model
// (streamed from a loopback server) or by the local stories model, shown while it streams,
// delivered and written into the recording's metadata; failures deliver the transcript.

#include "App/DictationCompletion.h"

#include "App/TextDelivery.h"
#include "Context/ClipboardText.h"
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Core/ProviderAddresses.h"
#include "Modes/CloudState.h"
#include "Modes/LlamaState.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "support/DictationRig.h"
#include "support/FakeKeyboardLayout.h"
#include "support/FixtureHttpServer.h"
#include "support/MemoryPasteboard.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingKeySink.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// The cloud client's view of the active language model: a chat model served by the fixture.
class FixtureModeManager : public ModeManager {
public:
    // The mode comes from the rig's scripted manager, so the cloud client and the completion work
    // with the same mode.
    FixtureModeManager(ModelManager& models, AxManager& ax, ScriptedModeManager& modes)
        : ModeManager(models, ax, nullptr), modes_(modes) {}
    Mode activeMode() override { return modes_.activeMode(); }
    std::optional<Model> activeLanguageModel() override { return chatModel; }
    bool isParlaModeActive() override { return false; }

    // Read anew at each call, so a test can set it after the cloud client was built. While empty,
    // there is no active language model.
    std::optional<Model> chatModel;

private:
    ScriptedModeManager& modes_;
};

// Builds one server-sent event; the blank line at the end closes it. The additional braces round
// the delta object make "choices" an array with one entry, as a streamed chat answer has it.
QByteArray openAIEvent(const QString& content) {
    nlohmann::json line = {{"choices", {{{"delta", {{"content", content.toStdString()}}}}}}};
    return "data: " + QByteArray::fromStdString(line.dump()) + "\n\n";
}

// Never throws on bad content: a file that cannot be opened gives a JSON null, and text that is
// not JSON gives a discarded value.
nlohmann::json readMetadata(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
}

class DictationCompletionTest : public testing::Test {
protected:
    void SetUp() override {
        setAlertPresenter(alerts);
        setPasteboard(pasteboard);
        pasteboard->copyTextFromElsewhere(QString());
        // With automatic pasting off, the tests look for the delivered text on the clipboard.
        TextDelivery::autoPasteEnabled.write(false);
        // Turned on so that the end of a dictation calls the hide function, which the tests count
        // in hidden.
        AppSwitches::closeRecordingViewEnabled.write(true);
        rig.whisperState->setTextDelivery(&delivery);
        // The server has to run before its address is written into the settings on the next line.
        ASSERT_TRUE(server.start());
        ProviderAddressKeys::openai.write(server.baseUrl());
        QObject::connect(rig.whisperState.get(), &WhisperState::currentStateChanged,
                         [this](RecordingState state) { states.push_back(state); });
        QObject::connect(rig.whisperState.get(), &WhisperState::resultTextChanged,
                         [this](const QString& text) { shownTexts.push_back(text); });
        observation =
            observeNotificationScoped(AppEvent::recordingComplete, [this](const QVariant&) { ++announced; });
    }
    void TearDown() override {
        // Comes first, because work still running could use the delivery, the pasteboard and the
        // alert presenter that the next lines take away.
        completion.waitForBackgroundWork();
        rig.whisperState->setTextDelivery(nullptr);
        setPasteboard(nullptr);
        setAlertPresenter(nullptr);
        TextDelivery::autoPasteEnabled.write(true);
        AppSwitches::closeRecordingViewEnabled.write(false);
        TestEnvironment::keepAddressesLocal();
    }

    // Finishes a transcription the way the dictation state does, then runs the completion.
    void finishDictation(const QString& transcript, Mode mode) {
        rig.modeManager->setMode(std::move(mode));
        folder = rig.openRecordingFolder();
        ASSERT_FALSE(folder.isEmpty());
        // The count is taken before the transcription is finished, as several tests come through
        // here more than once and need to wait for one more completion, not for the first.
        const int before = rig.completions();
        // The transcription is finished off the test's thread, and the wait below then lets its
        // announcement arrive.
        ASSERT_TRUE(rig.runInBackground([&] {
            rig.whisperState->finishTranscription(transcript, 0,
                                                  QDir(folder).filePath(QStringLiteral("output.wav")), {});
        }));
        ASSERT_TRUE(rig.waitForCompletions(before + 1));
        rig.settle();
        // Whatever the finishing itself reported is dropped, so states and shownTexts hold only
        // what the completion causes. waitForComplete depends on this: a complete state left from
        // an earlier run would end its wait at once.
        states.clear();
        shownTexts.clear();
        completion.onRecordingComplete();
    }

    // Looks at the latest state only, and gives false if it is not complete within 60 seconds.
    bool waitForComplete() {
        return TestEnvironment::waitUntil(
            [&] { return !states.empty() && states.back() == RecordingState::complete; },
            std::chrono::seconds(60));
    }

    int count(RecordingState state) const { return int(std::count(states.begin(), states.end(), state)); }

    // The clipboard context is left at the mode's default; the test that needs it turns it on
    // itself.
    static Mode languageModelMode(const QString& modelID) {
        Mode mode;
        mode.languageModelEnabled = true;
        mode.languageModelID = modelID;
        mode.prompt = QStringLiteral("Rewrite the text politely.");
        return mode;
    }

    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    KeyboardOutput keyboard{std::make_shared<RecordingKeySink>(), std::make_shared<FakeKeyboardLayout>()};
    // Holds on to the keyboard output above, so the two have to stay in this order: members are
    // built from top to bottom and destroyed the other way round.
    TextDelivery delivery{keyboard};
    DictationRig rig;
    FixtureHttpServer server;
    FixtureModeManager cloudModes{*rig.modelManager, *rig.axManager, *rig.modeManager};
    QtHttpClient http;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    CloudState cloud{cloudModes, http, ParlavinettoServiceKey::headerSource(secrets)};
    LlamaState llama;
    int hidden = 0;
    std::vector<QString> icons;
    // Declared after the rig, the cloud client and the local model state that it is given, so it
    // is destroyed before them. The context is a fixed pair of texts, and the hide and icon
    // functions only note that they were called.
    DictationCompletion completion{{*rig.whisperState,
                                    *rig.modeManager,
                                    *rig.modelManager,
                                    cloud,
                                    llama,
                                    [] {
                                        return DictationCompletion::CapturedContext{
                                            QStringLiteral("copied"), QStringLiteral("selected")};
                                    },
                                    [this] { ++hidden; },
                                    [this](const QString& icon) { icons.push_back(icon); },
                                    {}}};
    std::vector<RecordingState> states;
    std::vector<QString> shownTexts;
    QString folder;
    int announced = 0;
    // The last member, hence the first destroyed: the watching ends before the counter it raises
    // is gone.
    Observation observation;
};

TEST_F(DictationCompletionTest, WithoutALanguageModelTheTranscriptIsDeliveredAtOnce) {
    finishDictation(QStringLiteral("plain words"), Mode());
    ASSERT_TRUE(waitForComplete());
    EXPECT_EQ(announced, 1);
    // The whole list is compared, so a printing state before the complete one would fail the test
    // too.
    EXPECT_EQ(states, std::vector<RecordingState>{RecordingState::complete});
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return readClipboardText() == QStringLiteral("plain words");
    })) << readClipboardText().toStdString();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(rig.savedFolders().size(), 1u) << "the metadata is written once";
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DictationCompletionTest, AnEmptyTranscriptCompletesWithoutATextAndPastesNothing) {
    // A null text and one of nothing but white space have to behave alike.
    for (const QString& transcript : {QString(), QStringLiteral(" \n ")}) {
        // A known text is put on the clipboard so that delivering an empty result would be noticed
        // as its loss.
        pasteboard->copyTextFromElsewhere(QStringLiteral("the user's own"));
        hidden = 0;
        finishDictation(transcript, Mode());
        ASSERT_TRUE(waitForComplete()) << "the window then says that no voice was found";
        // Lets pending work finish first, so that a late paste would still be seen by the checks
        // below.
        rig.settle();
        EXPECT_EQ(states, std::vector<RecordingState>{RecordingState::complete});
        EXPECT_TRUE(rig.whisperState->resultText().isEmpty()) << transcript.size() << " characters";
        EXPECT_EQ(readClipboardText(), QStringLiteral("the user's own")) << "nothing empty is pasted";
        EXPECT_EQ(hidden, 1) << "hidden only as the switch asks";
    }
}

TEST_F(DictationCompletionTest, AnEmptyTranscriptUsesTheModelOnlyWithClipboardText) {
    Mode mode = languageModelMode(Model::pvGpt4oMini().id);
    pasteboard->copyTextFromElsewhere(QStringLiteral("the user's own"));
    finishDictation(QString(), mode);
    // Waits for any state, not for the complete one, so an unexpected first state ends the wait
    // and shows up in the comparison.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !states.empty(); }));
    rig.settle();
    EXPECT_EQ(states, std::vector<RecordingState>{RecordingState::complete}) << "complete without a text";
    EXPECT_EQ(readClipboardText(), QStringLiteral("the user's own")) << "nothing empty is pasted";
    EXPECT_TRUE(server.requests().empty()) << "no clipboard context: no language model";

    // The provider and the path are replaced so that the request goes to the OpenAI address, which
    // SetUp pointed at the fixture server.
    cloudModes.chatModel = Model::pvGpt4oMini();
    cloudModes.chatModel->provider = IntelligenceProvider::openai();
    cloudModes.chatModel->completionPath = QStringLiteral("/v1/chat/completions");
    server.setReply(
        "POST", "/v1/chat/completions",
        FixtureHttpServer::Reply::chunked(200, {openAIEvent(QStringLiteral("From the clipboard"))}));
    pasteboard->copyTextFromElsewhere(QStringLiteral("something copied"));
    // The one difference in the mode from the first half: with the clipboard as context, the model
    // has something to work on although nothing was said.
    mode.contextFromClipboard = true;
    finishDictation(QString(), mode);
    ASSERT_TRUE(waitForComplete());
    // Exactly one, because the first half of the test sent nothing. The assertion also guards the
    // access to the first request that follows.
    ASSERT_EQ(server.requests().size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(server.requests().front().body.toStdString());
    EXPECT_EQ(body["messages"].back()["role"], "system") << "the empty message is not sent";
}

TEST_F(DictationCompletionTest, ACloudAnswerStreamsThenIsDeliveredAndRecorded) {
    cloudModes.chatModel = Model::pvGpt4oMini();
    cloudModes.chatModel->provider = IntelligenceProvider::openai();
    cloudModes.chatModel->completionPath = QStringLiteral("/v1/chat/completions");
    // The answer comes wrapped in marker tags, opened in the first event and closed in the last
    // one with content; neither may reach the user.
    const QByteArray stream = openAIEvent(QStringLiteral("<pv_response_content>Dear")) +
                              openAIEvent(QStringLiteral(" Ana,")) + openAIEvent(QStringLiteral(" thank")) +
                              openAIEvent(QStringLiteral(" you.")) +
                              openAIEvent(QStringLiteral("</pv_response_content>")) + "data: [DONE]\n\n";
    std::vector<QByteArray> pieces;
    // The pieces are cut by length, not at the ends of events, so the client has to put split
    // events together. A stream of 403 bytes would give steps of 403 / 5 + 1 = 81: the pieces
    // start at 0, 81, 162, 243 and 324, and the last has 79 bytes.
    for (qsizetype start = 0; start < stream.size(); start += stream.size() / 5 + 1) {
        pieces.push_back(stream.mid(start, stream.size() / 5 + 1));
    }
    ASSERT_EQ(pieces.size(), 5u);
    server.setReply("POST", "/v1/chat/completions", FixtureHttpServer::Reply::chunked(200, pieces));

    finishDictation(QStringLiteral("dear ana thanks"), languageModelMode(Model::pvGpt4oMini().id));
    ASSERT_TRUE(waitForComplete());
    // The printing state is entered once for the whole answer, not for each event.
    EXPECT_EQ(count(RecordingState::printing), 1);
    EXPECT_EQ(states.front(), RecordingState::printing);
    EXPECT_EQ(count(RecordingState::complete), 1);
    // Several texts, not just the final one, show that the answer was displayed while it was still
    // arriving.
    ASSERT_GE(shownTexts.size(), 3u);
    // Each intermediate text is checked, since a tag could show up for a moment and be gone from
    // the final one.
    for (const QString& text : shownTexts) {
        EXPECT_FALSE(text.contains(QStringLiteral("pv_response"))) << text.toStdString();
    }
    EXPECT_EQ(shownTexts.back(), QStringLiteral("Dear Ana, thank you."));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return readClipboardText() == QStringLiteral("Dear Ana, thank you."); }));
    EXPECT_EQ(hidden, 1);

    // The mode's prompt travels as the first message and the transcript as the last.
    const nlohmann::json request = nlohmann::json::parse(server.requests().front().body.toStdString());
    EXPECT_EQ(request["messages"].front()["content"], "Rewrite the text politely.");
    EXPECT_EQ(request["messages"].back()["content"], "dear ana thanks");
    const nlohmann::json metadata = readMetadata(folder);
    EXPECT_EQ(metadata["llmResult"], "Dear Ana, thank you.");
    EXPECT_EQ(metadata["prompt"], "Rewrite the text politely.");
    EXPECT_EQ(metadata["result"], "dear ana thanks") << "result.txt and the result keep the transcript";
    EXPECT_EQ(rig.savedFolders().size(), 2u) << "the metadata is written a second time";
}

TEST_F(DictationCompletionTest, ACloudFailureDeliversTheTranscript) {
    cloudModes.chatModel = Model::pvGpt4oMini();
    cloudModes.chatModel->provider = IntelligenceProvider::openai();
    cloudModes.chatModel->completionPath = QStringLiteral("/v1/chat/completions");
    server.setReply(
        "POST", "/v1/chat/completions",
        FixtureHttpServer::Reply::text(401, R"({"error":{"message":"Bad key"}})", "application/json"));

    finishDictation(QStringLiteral("keep me"), languageModelMode(Model::pvGpt4oMini().id));
    ASSERT_TRUE(waitForComplete());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readClipboardText() == QStringLiteral("keep me"); }));
    // The request fails before any text arrives, so the state goes to complete without printing.
    EXPECT_EQ(count(RecordingState::printing), 0);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    // The alert combines the provider's name with the message taken from the JSON body of the
    // reply.
    EXPECT_EQ(alerts->shown().front().request.informativeText, "Error received from OpenAI API: Bad key");
    EXPECT_TRUE(readMetadata(folder)["llmResult"].is_null());
    // Only the transcription wrote the metadata; without an answer there is no second writing.
    EXPECT_EQ(rig.savedFolders().size(), 1u);
    EXPECT_EQ(hidden, 1);
}

TEST_F(DictationCompletionTest, AParlavinettoModelIsSentTheStoredKeyAndWithoutOneTheTranscriptIsDelivered) {
    // Here the model keeps its own provider, so this address has to lead to the fixture server as
    // well, and the request carries the service key.
    ProviderAddressKeys::parlavinetto.write(server.baseUrl());
    cloudModes.chatModel = Model::pvGpt4oMini();
    server.setReply(
        "POST", "/v1/chat/completions",
        FixtureHttpServer::Reply::chunked(
            200, {openAIEvent(QStringLiteral("<pv_response_content>Rewritten.</pv_response_content>"))}));
    struct Case {
        const char* name;
        std::optional<QString> key;
        QString delivered;
    };
    for (const Case& testCase : std::vector<Case>{
             {"with the key in the keyring", QStringLiteral("pk-e2e-1"), QStringLiteral("Rewritten.")},
             {"without a key", std::nullopt, QStringLiteral("spoken words")}}) {
        SCOPED_TRACE(testCase.name);
        // Clears the key of the previous case. The first case has nothing to remove, and that has
        // to count as success too.
        ASSERT_TRUE(secrets->remove(ParlavinettoServiceKey::keyringAccount));
        if (testCase.key) {
            ASSERT_TRUE(
                secrets->store(ParlavinettoServiceKey::keyringAccount, QStringLiteral("key"), *testCase.key));
        }
        // Emptied so that the text delivered in the previous case cannot satisfy the wait for this
        // one.
        pasteboard->copyTextFromElsewhere(QString());
        // The server and the presenter collect over both cases, so the checks compare with the
        // counts from before this dictation.
        const size_t requestsBefore = server.requests().size();
        const size_t alertsBefore = alerts->shown().size();
        finishDictation(QStringLiteral("spoken words"), languageModelMode(Model::pvGpt4oMini().id));
        ASSERT_TRUE(waitForComplete());
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return readClipboardText() == testCase.delivered; }))
            << readClipboardText().toStdString();
        if (testCase.key) {
            ASSERT_EQ(server.requests().size(), requestsBefore + 1);
            EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + testCase.key->toUtf8());
            EXPECT_EQ(readMetadata(folder)["llmResult"], "Rewritten.");
            continue;
        }
        // Without a key the request is not even sent; the alert comes from the application, not
        // from an answer of the server.
        EXPECT_EQ(server.requests().size(), requestsBefore);
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == alertsBefore + 1; }));
        EXPECT_EQ(alerts->shown().back().request.messageText, "Missing parlavinetto service key");
        EXPECT_TRUE(readMetadata(folder)["llmResult"].is_null());
        EXPECT_EQ(count(RecordingState::printing), 0);
    }
}

TEST_F(DictationCompletionTest, ALocalAnswerIsDeliveredAsTheModelGaveIt) {
    const Model local = Model::mistral7bInstructV02();
    {
        // The small stories model is copied to the place where the application expects the local
        // model. The block closes both files, and so writes out what is buffered, before the model
        // is loaded.
        QFile source(QStringLiteral(PARLAVINETTO_STORIES_MODEL));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile target(local.localURL());
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(source.readAll());
    }
    LlamaContext::Parameters parameters;
    parameters.contextLength = 256; // the tiny model fills it quickly, which ends the answer
    parameters.threads = 1;
    ASSERT_TRUE(llama.loadModel(local, parameters));

    finishDictation(QStringLiteral("once upon a time"), languageModelMode(local.id));
    ASSERT_TRUE(waitForComplete());
    EXPECT_EQ(count(RecordingState::printing), 1);
    ASSERT_FALSE(shownTexts.empty());
    // What the model writes is not known in advance, so the last text shown becomes the measure
    // for the clipboard and the metadata.
    const QString answer = shownTexts.back();
    EXPECT_FALSE(answer.isEmpty());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return readClipboardText() == answer; }));
    const nlohmann::json metadata = readMetadata(folder);
    EXPECT_EQ(QString::fromStdString(metadata["llmResult"].get<std::string>()), answer);
    EXPECT_EQ(metadata["prompt"], "Rewrite the text politely.");
    // As with a cloud answer: one writing by the transcription, and a second that adds the model's
    // answer.
    EXPECT_EQ(rig.savedFolders().size(), 2u);
}

TEST_F(DictationCompletionTest, WithoutALoadedLocalModelTheTranscriptIsDelivered) {
    // The mode asks for a local model, but nothing was loaded into this test's fresh LlamaState.
    finishDictation(QStringLiteral("nothing loaded"), languageModelMode(Model::mistral7bInstructV02().id));
    ASSERT_TRUE(waitForComplete());
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return readClipboardText() == QStringLiteral("nothing loaded"); }));
    EXPECT_EQ(count(RecordingState::printing), 0);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    EXPECT_EQ(alerts->shown().front().request.messageText, "Could not load Language model");
}

TEST_F(DictationCompletionTest, RecordingErrorResetsTheIconAndExplains) {
    DictationCompletion::supportEmailAddress.write(QStringLiteral("help@example.org"));
    completion.onRecordingError();
    // Cleared right after the call and before the first check, so that a failing assertion cannot
    // leave the address set for later tests.
    DictationCompletion::supportEmailAddress.write(QString());
    // Comparing the whole list also shows that the icon was set exactly once.
    EXPECT_EQ(icons, std::vector<QString>{QStringLiteral("Icon")});
    EXPECT_EQ(hidden, 1);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    EXPECT_EQ(alerts->shown().front().request.messageText, "Could not start recording");
    // Only the beginning and the address are compared, which leaves the wording between them free
    // to change.
    EXPECT_TRUE(alerts->shown().front().request.informativeText.startsWith(
        QStringLiteral("Turn on Error logging in the Settings panel and try again.")));
    EXPECT_TRUE(alerts->shown().front().request.informativeText.contains(QStringLiteral("help@example.org")));
}

} // namespace
