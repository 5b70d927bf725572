// One spoken dictation per recognition path of the real application, each on an empty home: the
// toggle shortcut pressed on the session's keyboard, speech played into the microphone, and the
// text checked where the user sees it (the text field in front), in result.txt and meta.json,
// and on the clipboard afterwards.

#include "App/TextDelivery.h"
#include "Audio/RecorderTestSupport.h"
#include "Core/AppFolders.h"
#include "Core/ProviderAddresses.h"
#include "Models/Model.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Reply = FixtureHttpServer::Reply;

// Put on the clipboard before each launch that goes through dictate(), and by several tests that
// launch the program themselves. A later comparison with it tells a restored or untouched
// clipboard from one that holds the dictated text.
const QString usersClipboard = QStringLiteral("copied by the user");

using SpeechServiceAnswers::prerecorded;
using SpeechServiceAnswers::streamResult;

// A mode with a fixed key and name that differs from test to test in its voice model. Callers add
// the language model, the prompt or the realtime output before they hand it to session.useMode();
// until then it is just a local value.
Mode modeOn(const QString& voiceModelID) {
    Mode mode;
    mode.key = QStringLiteral("dictation");
    mode.name = QStringLiteral("Dictation");
    mode.voiceModelID = voiceModelID;
    return mode;
}

// Shared ground of the dictation tests. GoogleTest builds a new fixture object for each test, so
// the session, its fixture servers and the speech start afresh. The order matters: keys, replies,
// settings and the mode are put in place first, then the program is launched and dictated to, and
// the field, the recording folder and the requests are checked last.
class DictationPaths : public ::testing::Test {
protected:
    void SetUp() override {
        speech = DictationSession::speechFile(QStringLiteral("hello from the test"), "speech.wav");
    }

    // Launches, dictates the speech with the toggle shortcut and returns what landed in the field.
    QString dictate() {
        session.copyElsewhere(usersClipboard);
        if (!session.launch()) {
            // A fatal ASSERT_ returns without a value and so cannot stand in a function that
            // returns a QString. The failure is recorded by hand and an empty text goes back,
            // which fails a caller's comparison with the expected words as well.
            ADD_FAILURE() << "not launched: " << session.app().output().toStdString();
            return {};
        }
        EXPECT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
        // Takes whatever text lands, not a given one, because the local speech model's exact words
        // are not known beforehand. Tests that must see one particular text, or that expect none,
        // use the session's own steps instead.
        const QString text = session.waitForAnyFieldText();
        EXPECT_FALSE(text.isEmpty()) << session.app().output().toStdString();
        return text;
    }
    // The one recording, once its files are written.
    QString savedRecording() {
        EXPECT_TRUE(TestEnvironment::waitUntil(
            [] {
                const QStringList folders = DictationSession::recordingFolders();
                // A folder alone is not enough, since it can be there before its metadata reads as
                // a JSON object. With no folder, or with two, the condition stays false and the
                // wait ends as a failed expectation after 60 seconds.
                return folders.size() == 1 && DictationSession::metadataOf(folders.front()).is_object();
            },
            60s));
        const QStringList folders = DictationSession::recordingFolders();
        // The expectation above does not stop the test, so the list can still be empty here, and
        // front() on an empty list is undefined. An empty path is returned instead.
        return folders.isEmpty() ? QString() : folders.front();
    }

    // A cloud model the user added: its configuration in the models folder (its "id" names the
    // file) and its key in the keyring.
    bool addUsersModel(const QByteArray& configuration, const QString& key) {
        const auto models = appSubfolderURL(QStringLiteral("models"));
        if (!models) {
            return false;
        }
        // The configuration must be valid JSON with a string under "id": parse() and the
        // conversion throw otherwise. The false results of this function cover the folder and the
        // file, not a malformed configuration.
        const QString id = QString::fromStdString(nlohmann::json::parse(configuration.toStdString())["id"]);
        QFile file(QDir(models.value()).filePath(id + QStringLiteral(".json")));
        // write() returns the number of bytes taken, so a short write counts as a failure just as
        // an error does.
        if (!file.open(QIODevice::WriteOnly) || file.write(configuration) != configuration.size()) {
            return false;
        }
        // The same id names the file, the keyring account and the model in the mode, so the three
        // must agree. The tests leave "APIKey" empty in the configuration; a key seen in a
        // request's Authorization header therefore came from the keyring.
        session.storeKey(id, key);
        return true;
    }

    // The first request the fixture server got for `target`.
    FixtureHttpServer::Request sentTo(const QByteArray& target) {
        // Held in a local copy, so that both iterators belong to the same list and stay valid
        // while the server may still be taking requests.
        const auto requests = session.http.requests();
        // The whole target must match, query included. The recognition request carries a query
        // after /v1/listen, so the test that inspects it searches by prefix instead.
        const auto sent = std::find_if(requests.begin(), requests.end(),
                                       [&target](const auto& request) { return request.target == target; });
        EXPECT_NE(sent, requests.end()) << target.toStdString();
        // The expectation records the miss without ending the test; an empty request is returned
        // so that end() is not dereferenced.
        return sent == requests.end() ? FixtureHttpServer::Request{} : *sent;
    }

    // A cloud dictation whose chat rewrite answers `answer` only after `delay`: the keys, the
    // service replies and the mode are set, the program launched and the speech dictated; true
    // once the rewrite has been asked for.
    bool dictateWithASlowRewrite(const QByteArray& transcript, const QByteArray& answer,
                                 std::chrono::milliseconds delay) {
        session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
        session.storeKey(ParlavinettoServiceKey::keyringAccount, QStringLiteral("pk-e2e-chat"));
        session.http.setReply("POST", "/v1/listen",
                              Reply::text(200, prerecorded(transcript), "application/json"));
        // The answer is placed in the JSON as it is, without escaping, so it must not contain
        // quotes or backslashes. The reply has the form of a streamed chat answer: one delta with
        // the text, then the end marker.
        Reply slowRewrite =
            Reply::chunked(200, {"data: {\"choices\":[{\"delta\":{\"content\":\"" + answer + "\"}}]}\n\n",
                                 "data: [DONE]\n\n"});
        // The delay has to outlast whatever the caller does in the meantime, such as ending the
        // program or handing it a file. With too short a delay the rewrite would be over before
        // the case under test begins.
        slowRewrite.delay = delay;
        session.http.setReply("POST", "/v1/chat/completions", slowRewrite);
        Mode rewrite = modeOn(Model::pvDeepgramNova2().id);
        rewrite.languageModelEnabled = true;
        rewrite.languageModelID = Model::pvGpt4oMini().id;
        // Each step runs only if the one before it succeeded. Once the chat request has been
        // counted, the transcript has been answered and the rewrite is pending, which is the
        // moment the callers need.
        return session.useMode(rewrite) && session.launch() && session.dictate(speech) &&
               TestEnvironment::waitUntil(
                   [&] { return session.http.requestCount("POST", "/v1/chat/completions") > 0; }, 60s);
    }

    DictationSession session;
    QString speech;
};

TEST_F(DictationPaths, OnTheDeviceWithWhisperTheUsersClipboardComesBack) {
    ASSERT_FALSE(speech.isEmpty());
    ASSERT_TRUE(session.installLocalSpeechModel());
    // Written before dictate() launches the program, so that the setting is in place from its
    // start. The other tests leave it alone.
    TextDelivery::restoreClipboardEnabled.write(true);

    // What the local model makes of the speech is not fixed, so the text from the field becomes
    // the yardstick for result.txt and the metadata instead of a literal.
    const QString text = dictate();
    const QString folder = savedRecording();
    EXPECT_EQ(DictationSession::resultOf(folder), text);
    const nlohmann::json metadata = DictationSession::metadataOf(folder);
    EXPECT_EQ(metadata.value("modelKey", ""), "small");
    EXPECT_EQ(metadata.value("result", ""), text.toStdString());
    // A missing "duration" falls back to 0 and fails here too. value() needs a JSON object and
    // throws on other kinds, which is why savedRecording() waits for one.
    EXPECT_GT(metadata.value("duration", 0), 1000) << "the whole speech was recorded";
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("output.wav"))));
    // The clipboard is given back some time after the text has landed, so it is polled for rather
    // than read once.
    EXPECT_TRUE(
        TestEnvironment::waitUntil([] { return DictationSession::clipboardText() == usersClipboard; }, 10s))
        << DictationSession::clipboardText().toStdString();
}

TEST_F(DictationPaths, TheSpeechServicesPrerecordedRequest) {
    // Piped into secret-tool (echo KEY | secret-tool store ...), the key is stored with its line end.
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key\n"));
    session.http.setReply("POST", "/v1/listen",
                          Reply::text(200, prerecorded("Hello from the service."), "application/json"));
    ASSERT_TRUE(session.useMode(modeOn(Model::pvDeepgramNova2().id)));

    EXPECT_EQ(dictate(), QStringLiteral("Hello from the service."));
    const auto requests = session.http.requests();
    const auto sent = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
        return request.target.startsWith("/v1/listen?");
    });
    ASSERT_NE(sent, requests.end());
    // Compared as a whole and not by its beginning: the stored key ended in a line break, and the
    // header has to carry it without one.
    EXPECT_EQ(sent->header("Authorization"), "Token dg-e2e-key");
    EXPECT_TRUE(sent->target.contains("model=nova-2")) << sent->target.toStdString();
    // 44 bytes of WAV header plus one second of 16-bit samples at 16 kHz, 2 * 16000 = 32000 bytes.
    // A body of 32044 bytes or less would mean that at most a second of speech was sent.
    EXPECT_GT(sent->body.size(), 44 + 2 * 16000) << "the recording is sent whole";
    const QString folder = savedRecording();
    EXPECT_EQ(DictationSession::resultOf(folder), QStringLiteral("Hello from the service."));
    EXPECT_EQ(DictationSession::metadataOf(folder).value("modelKey", ""), "pv-deepgram-nova-2");
    // The counterpart of the Whisper test: restoring the clipboard was not switched on here, so
    // the dictated text is expected to stay on it.
    EXPECT_EQ(DictationSession::clipboardText(), QStringLiteral("Hello from the service."));
}

TEST_F(DictationPaths, TypedTextKeepsEveryCharacter) {
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    // Accented letters, a dash, the characters ~ and ` that are dead keys on many layouts, Greek,
    // Chinese characters and an emoji, which takes two UTF-16 units in a QString. Handling the
    // text one unit at a time would split that last one.
    const QString transcript = QString::fromUtf8("Café naïve – ok Ünïcode, ~ ` done Καλημέρα 東京 😀");
    session.http.setReply("POST", "/v1/listen",
                          Reply::text(200, prerecorded(transcript.toUtf8()), "application/json"));
    ASSERT_TRUE(session.useMode(modeOn(Model::pvDeepgramNova2().id)));
    TextDelivery::simulateKeypressesEnabled.write(true);
    session.copyElsewhere(usersClipboard);
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
    // Typed text arrives bit by bit, so the test waits for the full transcript. dictate() takes
    // the first text it finds, which could be just the beginning.
    EXPECT_TRUE(session.waitForFieldText(transcript))
        << session.field().reportedText().toStdString() << session.app().output().toStdString();
}

TEST_F(DictationPaths, APlainAddressByNameGetsNoSpeechServiceKey) {
    // The machine's own name stands for another host: it reaches the fixture server here, but by a
    // name that could point anywhere.
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty() || name == QStringLiteral("localhost") ||
        !QHostInfo::fromName(name).addresses().contains(QHostAddress(QHostAddress::LocalHost))) {
        GTEST_SKIP() << "the machine's name does not lead to 127.0.0.1";
    }
    // The key has to be in the keyring: without one to send, finding no key in the requests and in
    // the log would show nothing.
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    session.http.setReply("POST", "/v1/listen",
                          Reply::text(200, prerecorded("Hello from the service."), "application/json"));
    ASSERT_TRUE(session.useMode(modeOn(Model::pvDeepgramNova2().id)));
    // Written after useMode() and before the launch, so the program starts with the plain http
    // address by name. The port is the fixture server's own, so a request that did go out would be
    // recorded there.
    CloudSpeechSettings::speechServiceAddress.write(
        QStringLiteral("http://%1:%2").arg(name).arg(session.http.port()));
    const QStringList before = DictationSession::recordingFolders();
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();

    ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
    EXPECT_TRUE(session.waitForLog(QStringLiteral("Alert: Could not transcribe audio"), 120s))
        << session.app().output().toStdString();
    const auto requests = session.http.requests();
    // Checks for the absence of the request as a whole, not just of its Authorization header: the
    // recording must not go to that address either.
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(),
                             [](const auto& request) { return request.target.startsWith("/v1/listen"); }));
    EXPECT_FALSE(session.app().output().contains(QStringLiteral("dg-e2e-key")));
    // Leaves the folders that appeared since the launch. One must remain, because a refused
    // transcription still keeps its recording.
    QStringList kept = DictationSession::recordingFolders();
    kept.removeIf([&](const QString& folder) { return before.contains(folder); });
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QFile::exists(QDir(kept.front()).filePath(QStringLiteral("output.wav"))));
}

TEST_F(DictationPaths, AnOpenAICompatibleUploadWithTheUsersOwnModel) {
    // The id and the modelID differ on purpose of the lookup: the mode below names the model by
    // its id, "upload-model", while "whisper-1" is the name meant for the service.
    ASSERT_TRUE(addUsersModel(
        R"({"id":"upload-model","name":"My Whisper","providerID":"openai","modelID":"whisper-1","APIKey":""})",
        QStringLiteral("sk-e2e-upload")));
    session.http.setReply("POST", "/v1/audio/transcriptions",
                          Reply::text(200,
                                      R"({"text":"From the upload.","segments":[{"text":"From the upload.",)"
                                      R"("start":0.3,"end":1.2}]})",
                                      "application/json"));
    ASSERT_TRUE(session.useMode(modeOn(QStringLiteral("upload-model"))));

    EXPECT_EQ(dictate(), QStringLiteral("From the upload."));
    // Asserted before the request is looked up, so that the header and body checks below speak
    // about a single upload and not the first of several.
    ASSERT_EQ(session.http.requestCount("POST", "/v1/audio/transcriptions"), 1);
    const FixtureHttpServer::Request sent = sentTo("/v1/audio/transcriptions");
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-e2e-upload");
    EXPECT_TRUE(sent.body.contains("name=\"file\"; filename=\"audio.wav\""));
    EXPECT_EQ(DictationSession::resultOf(savedRecording()), QStringLiteral("From the upload."));
}

TEST_F(DictationPaths, ALiveStreamShowsItsRowsAndDeliversItsLastResults) {
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    Mode live = modeOn(Model::pvDeepgramNova2().id);
    live.realtimeOutput = true;
    ASSERT_TRUE(session.useMode(live));
    session.copyElsewhere(usersClipboard);
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();

    ASSERT_TRUE(session.startWithToggle());
    ASSERT_TRUE(DictationSession::speak(speech));
    // The first binary frame shows that audio is flowing. The emptiness check comes first in the
    // condition because front() needs a session to be there.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            return !session.stream.sessions().empty() &&
                   !session.stream.sessions().front().binaryFrames().empty();
        },
        20s));
    EXPECT_EQ(session.stream.sessions().front().header("Authorization"), "Token dg-e2e-key");
    // The piece sent with true stays, while the one sent with false is provisional. "the test."
    // sent further down takes the place of "the test", so the field must read "hello from the
    // test." and not hold those words twice.
    session.stream.sendText(streamResult(QStringLiteral("hello from"), true));
    session.stream.sendText(streamResult(QStringLiteral("the test"), false));
    // The recording window shows the live rows while the user speaks.
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.shownTexts().contains(QStringLiteral("hello from the test")); }, 20s))
        << session.shownTexts().join(u'|').toStdString();

    ASSERT_TRUE(session.pressToggle());
    // The service answers the end of the stream with its last words, its metadata and its close.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] {
            // The program's closing message has to be the last thing received before the service
            // sends its final words. Answering sooner would mix them with audio still on its way,
            // and the byte count at the end could miss frames.
            const auto& received = session.stream.sessions().front().received;
            return !received.empty() && !received.back().binary &&
                   received.back().data == R"({"type":"CloseStream"})";
        },
        20s));
    session.stream.sendText(streamResult(QStringLiteral("the test."), true));
    session.stream.sendText(QStringLiteral(R"({"type":"Metadata","request_id":"e2e"})"));
    session.stream.closeSession();

    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("hello from the test.")))
        << session.field().reportedText().toStdString();
    // No upload may follow the stream: a second transcription of the same recording would show up
    // as a POST here.
    EXPECT_EQ(session.http.requestCount("POST", "/v1/listen"), 0) << "the stream's own result is used";
    const QString folder = savedRecording();
    EXPECT_EQ(DictationSession::resultOf(folder), QStringLiteral("hello from the test."));
    // The stream carried the whole recording, and never an empty frame: that would have ended it.
    qint64 streamed = 0;
    for (const QByteArray& frame : session.stream.sessions().front().binaryFrames()) {
        EXPECT_FALSE(frame.isEmpty());
        streamed += frame.size();
    }
    const std::vector<float> recorded = readMonoWav(QDir(folder).filePath(QStringLiteral("output.wav")));
    // More than 16000 samples is more than one second at 16 kHz. Without this check the comparison
    // below would also hold for an empty recording and an empty stream, 0 being 2 * 0.
    EXPECT_GT(recorded.size(), 16000u);
    // Each sample travels as two bytes, so a recording of 20000 samples must have been streamed as
    // 40000 bytes. One lost or repeated frame breaks the equality.
    EXPECT_EQ(streamed, 2 * qint64(recorded.size()));
}

TEST_F(DictationPaths, AModeWithTheLocalLanguageModelDeliversItsAnswer) {
    ASSERT_TRUE(session.installLocalSpeechModel());
    const Model local = Model::mistral7bInstructV02();
    // The small stories model is put where the program looks for the Mistral model, which makes
    // that model count as installed without its real file. QFile::copy() does not overwrite, so a
    // file already at that path would fail the assertion.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PARLAVINETTO_STORIES_MODEL), local.localURL()));
    Mode rewrite = modeOn(Model::small().id);
    rewrite.languageModelEnabled = true;
    rewrite.languageModelID = local.id;
    rewrite.prompt = QStringLiteral("Once upon a time");
    ASSERT_TRUE(session.useMode(rewrite));

    // The returned text is not used, since the model's answer is not known beforehand. It is read
    // from the metadata below and then looked for in the field.
    dictate();
    const QString folder = savedRecording();
    // savedRecording() can return as soon as the metadata is an object, before the language model
    // has finished, so the answer needs a wait of its own. It is long because the model runs on
    // this machine's processor.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return DictationSession::metadataOf(folder)["llmResult"].is_string(); }, 240s));
    const QString answer =
        QString::fromStdString(DictationSession::metadataOf(folder)["llmResult"].get<std::string>());
    EXPECT_FALSE(answer.trimmed().isEmpty());
    EXPECT_TRUE(session.waitForFieldText(answer, 30s)) << "the model's answer is what lands in the field";
    EXPECT_NE(DictationSession::resultOf(folder), answer) << "the transcript stays in result.txt";
    // The stories model's steps are too small to share out: more threads would only wait for each
    // other, and on a busy machine for a processor.
    EXPECT_TRUE(session.app().output().contains(QStringLiteral("Using 1 threads")))
        << session.app().output().toStdString();
}

TEST_F(DictationPaths, AModeWithACloudChatModelDeliversTheStreamedAnswer) {
    ASSERT_TRUE(session.installLocalSpeechModel());
    session.storeKey(ParlavinettoServiceKey::keyringAccount, QStringLiteral("pk-e2e-chat"));
    // The answer comes wrapped in tags and split over two deltas, "<pv_response_content>Dear " and
    // "reader, hello.</pv_response_content>". The program has to join the pieces and drop the tags
    // to deliver "Dear reader, hello.".
    session.http.setReply(
        "POST", "/v1/chat/completions",
        Reply::chunked(
            200,
            {"data: {\"choices\":[{\"delta\":{\"content\":\"<pv_response_content>Dear \"}}]}\n\n",
             "data: {\"choices\":[{\"delta\":{\"content\":\"reader, hello.</pv_response_content>\"}}]}\n\n",
             "data: [DONE]\n\n"}));
    Mode rewrite = modeOn(Model::small().id);
    rewrite.languageModelEnabled = true;
    rewrite.languageModelID = Model::pvGpt4oMini().id;
    rewrite.prompt = QStringLiteral("Rewrite the text politely.");
    ASSERT_TRUE(session.useMode(rewrite));

    dictate();
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("Dear reader, hello.")))
        << session.field().reportedText().toStdString();
    const QString folder = savedRecording();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return DictationSession::metadataOf(folder)["llmResult"].is_string(); }, 30s));
    EXPECT_EQ(DictationSession::metadataOf(folder)["llmResult"], "Dear reader, hello.");
    EXPECT_EQ(session.http.requestCount("POST", "/v1/chat/completions"), 1);
    EXPECT_EQ(DictationSession::clipboardText(), QStringLiteral("Dear reader, hello."));
}

// A chat model the user added for an OpenAI-compatible server of their own, with the OpenAI
// address set to it: the dictation's rewrite goes there, with the key from the keyring, and the
// server's answer, complete rather than streamed, is what lands. The transcript and the prompt stay
// out of the log.
TEST_F(DictationPaths, AUserAddedCompatibleChatModelAtItsOwnAddressRewritesTheDictation) {
    ASSERT_TRUE(addUsersModel(
        R"({"id":"my-server","name":"My server","providerID":"openai","modelID":"local-llm","APIKey":""})",
        QStringLiteral("sk-my-server")));
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    // Points the provider named in the model's configuration, "openai", at the fixture server. It
    // must be written before dictate() launches the program.
    ProviderAddressKeys::openai.write(session.http.baseUrl());
    session.http.setReply("POST", "/v1/listen",
                          Reply::text(200, prerecorded("Words only the user said."), "application/json"));
    session.http.setReply(
        "POST", "/v1/chat/completions",
        Reply::text(200,
                    R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":)"
                    R"({"role":"assistant","content":"Rewritten by my server."},"finish_reason":"stop"}]})",
                    "application/json"));
    Mode rewrite = modeOn(Model::pvDeepgramNova2().id);
    rewrite.languageModelEnabled = true;
    rewrite.languageModelID = QStringLiteral("my-server");
    rewrite.prompt = QStringLiteral("A prompt the user wrote.");
    ASSERT_TRUE(session.useMode(rewrite));

    EXPECT_EQ(dictate(), QStringLiteral("Rewritten by my server."));
    ASSERT_EQ(session.http.requestCount("POST", "/v1/chat/completions"), 1);
    const FixtureHttpServer::Request sent = sentTo("/v1/chat/completions");
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-my-server");
    const nlohmann::json body = nlohmann::json::parse(sent.body.toStdString(), nullptr, false);
    // The service is asked for the configuration's modelID, "local-llm", and not for "my-server",
    // the id under which the mode and the keyring know the model.
    EXPECT_EQ(body.value("model", ""), "local-llm");
    EXPECT_TRUE(sent.body.contains("Words only the user said.")) << sent.body.toStdString();
    const QString folder = savedRecording();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return DictationSession::metadataOf(folder)["llmResult"].is_string(); }, 30s));
    EXPECT_EQ(DictationSession::metadataOf(folder)["llmResult"], "Rewritten by my server.");
    EXPECT_EQ(DictationSession::resultOf(folder), QStringLiteral("Words only the user said."));
    // Read after the answer has reached the metadata, so the log covers the recognition as well as
    // the rewrite. The transcript was just found in the request body, which shows that the text
    // did pass through the program.
    const QString log = session.app().output();
    EXPECT_FALSE(log.contains(QStringLiteral("Words only the user said"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("A prompt the user wrote"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("sk-my-server")));
}

// A speech service that answers with far more than any transcript: the answer is not read, the
// user is told why, and the recording stays.
TEST_F(DictationPaths, ASpeechAnswerPastItsBoundIsRefusedAndTheRecordingKept) {
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    // 200 MB is far past the 32 MB named in the expected message, so the limit must take effect
    // while the answer is still arriving.
    session.http.setReply("POST", "/v1/listen", Reply::generated(200 * 1024 * 1024, R"({"a":")"));
    ASSERT_TRUE(session.useMode(modeOn(Model::pvDeepgramNova2().id)));
    session.copyElsewhere(usersClipboard);
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();

    // The session's steps are used directly because dictate() waits for text in the field and
    // reports a failure when none comes, and here none should.
    ASSERT_TRUE(session.dictate(speech)) << session.app().output().toStdString();
    EXPECT_TRUE(session.waitForLog(QStringLiteral("Alert: Could not transcribe audio"), 120s))
        << session.app().output().toStdString();
    EXPECT_TRUE(session.app().output().contains(
        QStringLiteral("The service's answer is larger than 32 MB, the most this request reads.")));
    // The bound is 1 MB, a two-hundredth of the answer, so even a small part of the body echoed
    // into the log would be noticed.
    EXPECT_LT(session.app().output().size(), 1024 * 1024) << "the answer is not written to the log";
    EXPECT_TRUE(session.app().isRunning());
    const QStringList folders = DictationSession::recordingFolders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(QFile::exists(QDir(folders.front()).filePath(QStringLiteral("output.wav"))));
    EXPECT_EQ(DictationSession::clipboardText(), usersClipboard) << "nothing was pasted";
}

// The chat model's answer breaks off after its first words: a stream the client cannot decode
// any further is no answer, so the transcript is delivered instead of the fragment.
TEST_F(DictationPaths, AChatAnswerThatBreaksOffIsNotDeliveredAsTheWholeAnswer) {
    session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    session.storeKey(ParlavinettoServiceKey::keyringAccount, QStringLiteral("pk-e2e-chat"));
    session.http.setReply("POST", "/v1/listen",
                          Reply::text(200, prerecorded("The whole transcript."), "application/json"));
    // A gzip stream: one stored block with the first delta, then a block of an invalid type.
    const QByteArray firstDelta =
        "data: {\"choices\":[{\"delta\":{\"content\":\"<pv_response_content>Dear \"}}]}\n\n";
    // The length is given because the literal contains zero bytes; without it QByteArray would
    // stop at the first one.
    QByteArray start("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x00", 11);
    const auto length = quint16(firstDelta.size());
    // A stored block gives its length in two bytes, low byte first, and then the complement of
    // that length in the same order. The delta here is 72 bytes long, so the four bytes are 48 00
    // b7 ff in hex. If they did not match, decoding would fail before the first words and the test
    // would no longer cover an answer that breaks off midway.
    start += char(length & 0xff);
    start += char(length >> 8);
    // The complement is computed as an int, so it is masked down to the one byte wanted: ~72 ends
    // in b7.
    start += char(~length & 0xff);
    start += char((~length >> 8) & 0xff);
    start += firstDelta;
    // Sent as two chunks: the first decodes to a complete delta with "Dear ", the second cannot be
    // decoded. The client thus has some text in hand when the error comes.
    Reply broken = Reply::chunked(200, {start, QByteArray("\x07\xff\xff\xff", 4)});
    // Tells the client to decompress the body; without the header the bytes would be read as plain
    // text and the failure would be of another kind.
    broken.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    session.http.setReply("POST", "/v1/chat/completions", broken);
    Mode rewrite = modeOn(Model::pvDeepgramNova2().id);
    rewrite.languageModelEnabled = true;
    rewrite.languageModelID = Model::pvGpt4oMini().id;
    rewrite.prompt = QStringLiteral("Rewrite the text politely.");
    ASSERT_TRUE(session.useMode(rewrite));

    const QString delivered = dictate();
    EXPECT_EQ(delivered, QStringLiteral("The whole transcript."));
    EXPECT_EQ(session.http.requestCount("POST", "/v1/chat/completions"), 1);
    const QString folder = savedRecording();
    EXPECT_EQ(DictationSession::resultOf(folder), QStringLiteral("The whole transcript."));
    // The fragment must not be kept as the model's answer in the history either, so "llmResult"
    // may be missing or null but not a string.
    EXPECT_FALSE(DictationSession::metadataOf(folder)["llmResult"].is_string())
        << DictationSession::metadataOf(folder).dump();
}

// A logout while the chat model still rewrites the dictation: the application quits cleanly and
// the recording stays in the history with its transcript.
TEST_F(DictationPaths, ALogoutWhileTheChatModelRewritesQuitsCleanlyAndKeepsTheRecording) {
    ASSERT_TRUE(dictateWithASlowRewrite("Transcribed at the quit.", "Late.", 10000ms))
        << session.app().output().toStdString();

    ASSERT_TRUE(session.app().sendSignal(SIGTERM));
    // An exit code of 0 shows that the program handled the signal and ended by itself instead of
    // being killed by it.
    EXPECT_EQ(session.app().waitForExit(60s), 0) << session.app().output().toStdString();
    // Read after the process has ended, so what is found is what the program had on disk by the
    // time it quit.
    const QString folder = savedRecording();
    EXPECT_EQ(DictationSession::resultOf(folder), QStringLiteral("Transcribed at the quit."));
}

// An audio file handed to the program while the chat model still rewrites a dictation waits for
// nothing and takes nothing over: it is refused with an alert, and the dictation ends with its own
// answer in the field and in its recording.
TEST_F(DictationPaths, AFileHandedOverWhileTheChatModelRewritesIsRefused) {
    const QString audio =
        DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("talk.wav"));
    ASSERT_FALSE(audio.isEmpty());
    // The 8 seconds keep the rewrite pending while the file is handed over below; the answer then
    // still has to arrive and be delivered.
    ASSERT_TRUE(dictateWithASlowRewrite("Dictated first.", "Rewritten.", 8000ms))
        << session.app().output().toStdString();

    // The second run ends with 0 although the file is refused: it hands the file over, and the
    // refusal appears as an alert in the log of the program already running.
    EXPECT_EQ(session.app().runAgain({QStringLiteral("talk.wav")}, TestEnvironment::home()), 0);
    EXPECT_TRUE(session.waitForLog(QStringLiteral("Alert: Could not transcribe file"), 30s))
        << session.app().output().toStdString();
    // Waits longer than the reply's delay, since the rewrite is still on its way when the alert
    // appears. The refused file must neither cancel it nor replace its text.
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("Rewritten."), 60s))
        << session.field().reportedText().toStdString();
    const QString folder = savedRecording();
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return DictationSession::metadataOf(folder)["llmResult"].is_string(); }, 30s));
    EXPECT_EQ(DictationSession::metadataOf(folder)["llmResult"], "Rewritten.");
    EXPECT_EQ(DictationSession::resultOf(folder), QStringLiteral("Dictated first."));
    EXPECT_EQ(DictationSession::recordingFolders().size(), 1) << "the file is not transcribed";
}

} // namespace
