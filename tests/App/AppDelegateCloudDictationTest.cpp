// Cloud dictations through the running delegate, against the scripted speech and chat servers:
// each recognition path delivers its text, a live stream's last results arrive after the stop,
// the names on the screen go out only with the mode's consent, and a failed, empty or cancelled
// dictation pastes nothing and leaves the user's clipboard alone.

#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Core/ProviderAddresses.h"
#include "Models/ModelConfiguration.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Modes/ModeManager.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Platform/HeuristicNameTagger.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/CloudSpeechWiring.h"
#include "Speech/WebSocketManager.h"
#include "support/AppDelegateRig.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/FakeAxBackend.h"
#include "support/FakeAxTree.h"
#include "support/FixtureHttpServer.h"
#include "support/FixtureWebSocketServer.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Reply = FixtureHttpServer::Reply;

// Put on the clipboard before a dictation; finding it unchanged afterwards shows that nothing was
// pasted.
const QString userClipboard = QStringLiteral("what the user copied");

QByteArray prerecordedAnswer(const QByteArray& transcript) {
    return SpeechServiceAnswers::prerecorded(transcript);
}

using SpeechServiceAnswers::streamResult;

// Runs a whole delegate against two local servers, one for HTTP requests and one for the live
// stream. SetUp() points the service addresses at them before the launch; a test then activates a
// mode, presses the shortcuts, feeds audio and reads the outcome from the clipboard, the state,
// the alerts and the requests the servers received. The order of the data members matters, since
// it decides what exists when the rig is built and what outlives it.
class AppDelegateCloudDictation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(http.start());
        ASSERT_TRUE(stream.start());
        // Recognition, upload and chat requests share one server and are told apart by their
        // paths; only the live stream has a server of its own.
        CloudSpeechSettings::speechServiceAddress.write(http.baseUrl());
        CloudSpeechSettings::transcriptionServiceAddress.write(http.baseUrl());
        CloudSpeechSettings::speechStreamingAddress.write(stream.baseUrl());
        ProviderAddressKeys::parlavinetto.write(http.baseUrl());
        // Sounds are switched on so that the absence of the completion sound means something in
        // the tests of failed dictations.
        UserDefaults::standard().setValue(QStringLiteral("enableSoundEffects"), true);
        AppSwitches::completedOnboarding.write(true);
        // The two keys differ, so a request's Authorization header shows which of them was used.
        ASSERT_TRUE(rig.secrets->store(speechServiceKeyAccount, QStringLiteral("speech"),
                                       QStringLiteral("speech-key")));
        ASSERT_TRUE(rig.secrets->store(ParlavinettoServiceKey::keyringAccount, QStringLiteral("service"),
                                       QStringLiteral("service-key")));
        rig.launch();
        // The speech-detection model's download fails at start-up (it has nowhere to go).
        TestEnvironment::waitUntil([&] { return !rig.alerts->shown().empty(); }, 2s);
        // Counted so that alertTitles() can leave the launch alerts out: with one alert here, a
        // test's own alerts start at index 1. The wait above has no assertion, so a launch without
        // an alert simply counts zero.
        alertsAtLaunch = rig.alerts->shown().size();
        showChatWindow();
        rig.pasteboard->copyTextFromElsewhere(userClipboard);
        // Notes the status icon at each state change, so a test can tell afterwards whether an
        // icon appeared even briefly.
        observation = observeNotificationScoped(AppEvent::whisperStateChange, [this](const QVariant&) {
            images << rig.delegate->statusIconName();
        });
    }

    void showChatWindow() {
        RunningApplication chat;
        // The same number is the key of the accessibility application below; it ties the frontmost
        // application to its window.
        chat.processIdentifier = 500;
        chat.localizedName = QStringLiteral("Chat");
        rig.workspace->frontmost = chat;
        FakeAxTree ui(*accessibility);
        const AXUIElement application = accessibility->addElement("app");
        accessibility->applications[500] = application;
        const AXUIElement window = ui.element("window", "AXWindow", {0, 0, 400, 300});
        const AXUIElement text = ui.element("text", "AXStaticText", {0, 0, 300, 20});
        ui.setText(text, "AXValue", QStringLiteral("Message from Giulia Bianchi"));
        ui.setChildren(window, {text});
        // The window is reached through the application's focused window attribute, the one whose
        // reads a later test counts.
        accessibility->set(application, "AXFocusedWindow", window);
    }
    WhisperState& state() { return *rig.delegate->whisperState(); }
    ModeManager& modes() { return rig.delegate->modeManager(); }
    // Returns false on a timeout instead of failing, so callers have to assert on it. A state that
    // is already reached counts at once.
    bool waitForState(RecordingState wanted, std::chrono::milliseconds timeout = 60s) {
        return TestEnvironment::waitUntil([&] { return state().currentState() == wanted; }, timeout);
    }
    void activate(Mode mode) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(modes().saveMode(mode));
        modes().setActiveMode(mode.key, false);
        rig.settle();
    }
    Mode cloudMode(const QString& voiceModelID) {
        Mode mode = modes().createMode(QStringLiteral("Cloud ") + voiceModelID);
        mode.voiceModelID = voiceModelID;
        return mode;
    }
    // Records a short tone with the toggle shortcut; true once the stop was pressed.
    bool dictate() {
        rig.shortcuts->press(ShortcutName::toggleRecording);
        // Audio is fed only once the recording state is reached, since the shortcut merely starts
        // the way there.
        if (!waitForState(RecordingState::recording)) {
            return false;
        }
        rig.feed(SpeechSamples::tone(0.5, 440.0, 0.3f));
        rig.shortcuts->press(ShortcutName::toggleRecording);
        // Returns while the dictation is still being processed, which leaves the caller time to
        // cancel it or to quit.
        return waitForState(RecordingState::processing);
    }
    // A clipboard without text reads as an empty string.
    QString clipboard() const { return rig.pasteboard->text().value_or(QString()); }
    bool completionSoundPlayed() const {
        QFile sound(QStringLiteral(":/sounds/recording-complete.wav"));
        const QByteArray data = sound.open(QIODevice::ReadOnly) ? sound.readAll() : QByteArray();
        // The player's record holds the sound's data, so the completion sound is recognised by
        // comparing its bytes with the resource.
        return std::any_of(rig.sounds->played.begin(), rig.sounds->played.end(),
                           [&](const RecordingSoundPlayer::Played& played) { return played.data == data; });
    }
    // The alerts since the launch.
    QStringList alertTitles() const {
        QStringList titles;
        for (const auto& shown : rig.alerts->shown()) {
            titles << shown.request.messageText;
        }
        return titles.mid(qsizetype(alertsAtLaunch));
    }

    // Ends the application as a quit does, with whatever is still under way.
    void quit() {
        // The observer reads the status icon through rig.delegate, so it has to be gone before the
        // delegate is destroyed and the pointer becomes null.
        observation = Observation();
        rig.delegate.reset();
    }
    // The one recording made since `before` holds its audio, its metadata and `transcript`.
    static void expectRecordingKept(const QStringList& before, const QByteArray& transcript) {
        QStringList made = DictationSession::recordingFolders();
        // Folders that were there before are taken out, which leaves those made by the dictation
        // under test.
        made.removeIf([&](const QString& path) { return before.contains(path); });
        ASSERT_EQ(made.size(), 1);
        const QDir folder(made.front());
        QFile result(folder.filePath(QStringLiteral("result.txt")));
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        // The whole file is compared, so even an added line break would fail.
        EXPECT_EQ(result.readAll(), transcript);
        EXPECT_TRUE(folder.exists(QStringLiteral("meta.json")));
        EXPECT_TRUE(folder.exists(QStringLiteral("output.wav")));
    }

    // Model downloads (the speech-detection model at start-up) go nowhere: no test reaches the network.
    struct NoDownloads {
        // Written by a member's constructor because the rig is a member too: this one is declared
        // earlier, so the addresses are in place before the rig is built.
        NoDownloads() {
            ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:9/"));
            ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:9/"));
        }
    } noDownloads;
    // Members are destroyed in reverse order, so both servers, declared before the rig, are still
    // there while the delegate shuts down.
    FixtureHttpServer http;
    FixtureWebSocketServer stream;
    // A chat window in front, with a name on it.
    std::shared_ptr<FakeAxBackend> accessibility = std::make_shared<FakeAxBackend>();
    // The HTTP client is the real one, so requests travel over sockets to the local server; the
    // accessibility backend is a fake that the tests fill.
    AppDelegateRig rig{std::make_shared<QtHttpClient>(), accessibility,
                       std::make_shared<HeuristicNameTagger>()};
    std::size_t alertsAtLaunch = 0;
    QStringList images;
    // Declared last and therefore destroyed first: its callback uses both images and the rig.
    Observation observation;
};

TEST_F(AppDelegateCloudDictation, EachRecognitionPathDeliversItsText) {
    // A speech model of the upload interface, added by the user with their key.
    ASSERT_TRUE(rig.delegate->modelManager().saveModelConfiguration(
        ModelConfiguration{QStringLiteral("upload-model"), QStringLiteral("Upload"), QStringLiteral("openai"),
                           QStringLiteral("whisper-1"), QStringLiteral("upload-key")}));
    // The two paths answer with different texts, so the text delivered shows which interface was
    // used.
    http.setReply("POST", "/v1/listen",
                  Reply::text(200, prerecordedAnswer("From the service."), "application/json"));
    http.setReply(
        "POST", "/v1/audio/transcriptions",
        Reply::text(
            200,
            R"({"text":"From the upload.","segments":[{"text":"From the upload.","start":0,"end":0.5}]})",
            "application/json"));
    // One voice model with the request it should cause: the path, the key in its header, the text
    // that comes back and the model item expected in the target.
    struct Case {
        QString voiceModelID;
        QByteArray path;
        QByteArray authorization;
        QString delivered;
        QByteArray modelItem;
    };
    const Case cases[] = {
        {QStringLiteral("pv-deepgram-nova-2"), "/v1/listen", "Token speech-key",
         QStringLiteral("From the service."), "model=nova-2"},
        // Every model of the streaming service has its pre-recorded form.
        {QStringLiteral("pv-deepgram-whisper-large"), "/v1/listen", "Token speech-key",
         QStringLiteral("From the service."), "model=whisper-large"},
        {QStringLiteral("upload-model"), "/v1/audio/transcriptions", "Bearer upload-key",
         QStringLiteral("From the upload."), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voiceModelID.toStdString());
        // The server keeps the requests of earlier cases, so each case is measured from the count
        // at its start.
        const std::size_t requestsBefore = http.requests().size();
        activate(cloudMode(c.voiceModelID));
        // The first two cases deliver the same text. Without this reset the second would pass on
        // what the first left behind.
        rig.pasteboard->copyTextFromElsewhere(userClipboard);
        ASSERT_TRUE(dictate());
        ASSERT_TRUE(waitForState(RecordingState::complete)) << alertTitles().join(u',').toStdString();
        rig.settle();
        EXPECT_EQ(clipboard(), c.delivered);
        const auto requests = http.requests();
        // Exactly one more request: neither a repeat nor a second recognition path may run beside
        // the expected one.
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        const auto& request = requests.back();
        EXPECT_TRUE(request.target.startsWith(c.path)) << request.target.toStdString();
        EXPECT_TRUE(request.target.contains(c.modelItem)) << request.target.toStdString();
        EXPECT_EQ(request.header("Authorization"), c.authorization);
    }
    // Checked once after the loop, as the alerts of all three cases add up.
    EXPECT_TRUE(alertTitles().isEmpty()) << alertTitles().join(u',').toStdString();
}

TEST_F(AppDelegateCloudDictation, ALiveStreamDeliversTheServicesLastResultsAfterTheStop) {
    Mode live = cloudMode(QStringLiteral("pv-deepgram-nova-2"));
    live.realtimeOutput = true;
    activate(live);

    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(waitForState(RecordingState::recording));
    // The recording state alone does not show that the stream is open, so the connection is
    // awaited separately.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return state().webSocketManager().isConnected(); }));
    rig.feed(SpeechSamples::tone(0.3, 440.0, 0.3f));
    // At least one binary frame must have arrived, which shows that audio is sent during the
    // recording and not only after the stop.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return !stream.sessions().front().binaryFrames().empty(); }));
    EXPECT_EQ(stream.sessions().front().header("Authorization"), "Token speech-key");
    // An interim result: it must appear as the preliminary text while the recording goes on.
    stream.sendText(streamResult(QStringLiteral("hello"), false));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return state().preresultText() == QStringLiteral("hello"); }));

    rig.shortcuts->press(ShortcutName::toggleRecording);
    // The service answers the end of the stream with its final words, its metadata and its close.
    const QByteArray endOfStream = R"({"type":"CloseStream"})";
    // The server waits until the last message received is the text message that ends the stream.
    // Results sent after that point test that the client still listens once the stop was pressed.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        const auto& received = stream.sessions().front().received;
        return !received.empty() && !received.back().binary && received.back().data == endOfStream;
    }));
    stream.sendText(streamResult(QStringLiteral("Hello world."), true));
    stream.sendText(QStringLiteral(R"({"type":"Metadata","request_id":"r"})"));
    stream.closeSession();

    ASSERT_TRUE(waitForState(RecordingState::complete));
    rig.settle();
    // The final words replace the interim "hello"; they are not appended to it.
    EXPECT_EQ(clipboard(), QStringLiteral("Hello world."));
    EXPECT_TRUE(http.requests().empty()) << "the stream's result needs no pre-recorded request";
}

TEST_F(AppDelegateCloudDictation, FailedEmptyOrCancelledDictationsPasteNothing) {
    Reply slowAnswer = Reply::text(200, prerecordedAnswer("Too late."), "application/json");
    // Long enough for the cancel to come first, yet shorter than the 2000 ms waited at the end of
    // each case, so the late answer falls due while the test is still watching.
    slowAnswer.delay = 1500ms;
    Reply slowRewrite = Reply::chunked(200, {R"(data: {"choices":[{"delta":{"content":"Late rewrite"}}]})"
                                             "\n\n",
                                             "data: [DONE]\n\n"});
    slowRewrite.delay = 1500ms;
    http.setReply("POST", "/v1/chat/completions", slowRewrite);

    // The speech service's answer, whether a rewrite follows, whether the user cancels, and the
    // one alert expected.
    struct Case {
        const char* what;
        Reply speechReply;
        bool rewrite;
        bool cancelWhileWorking;
        QString alert; // empty: none
    };
    // When nothing was heard the dictation completes and its window says that no voice was found;
    // a failed or cancelled one goes back to ready with the window hidden.
    const Case cases[] = {
        {"a failing service", Reply::text(500, "overloaded"), false, false,
         QStringLiteral("Could not transcribe audio")},
        {"nothing recognised", Reply::text(200, prerecordedAnswer(""), "application/json"), false, false, {}},
        {"cancelled while transcribing", slowAnswer, false, true, {}},
        {"cancelled while the language model rewrites",
         Reply::text(200, prerecordedAnswer("Hello."), "application/json"),
         true,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the answer of the previous case; the chat reply set above stays the same for
        // all of them.
        http.setReply("POST", "/v1/listen", c.speechReply);
        Mode mode = cloudMode(QStringLiteral("pv-deepgram-nova-2"));
        mode.languageModelEnabled = c.rewrite;
        mode.languageModelID = Model::pvGpt4oMini().id;
        activate(mode);
        rig.pasteboard->copyTextFromElsewhere(userClipboard);
        // Icons and sounds are cleared for each case, because the completed case would otherwise
        // leave a completion icon behind for the cancelled ones.
        images.clear();
        rig.sounds->played.clear();
        const qsizetype alertsBefore = alertTitles().size();

        ASSERT_TRUE(dictate());
        if (c.cancelWhileWorking) {
            // The cancel must hit the intended stage. With a rewrite it waits until the chat
            // request has arrived, by which time the transcript is there; without one it strikes
            // during the delayed recognition. The count can be compared with zero because only the
            // last case enables the rewrite.
            if (c.rewrite) {
                ASSERT_TRUE(TestEnvironment::waitUntil(
                    [&] { return http.requestCount("POST", "/v1/chat/completions") > 0; }, 20s));
            }
            ASSERT_TRUE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording))
                << "Esc is held while the dictation is processed";
            rig.shortcuts->press(ShortcutName::cancelRecording);
            rig.settle();
            // The window must go with the cancel itself, before the delayed answer is due.
            EXPECT_FALSE(rig.windows.recordingWindowVisible);
        }
        // Traced through the cases: the failing service expects an alert, so false; nothing
        // recognised has neither alert nor cancel, so true; both cancelled cases give false. The
        // expected end states are therefore ready, complete, ready and ready.
        const bool nothingHeard = !c.cancelWhileWorking && c.alert.isEmpty();
        const RecordingState end = nothingHeard ? RecordingState::complete : RecordingState::ready;
        ASSERT_TRUE(waitForState(end, 30s));
        // Whatever answers late must not reach the clipboard either.
        TestEnvironment::waitUntil([] { return false; }, 2000ms);
        rig.settle();
        EXPECT_EQ(clipboard(), userClipboard);
        // Checked again after the wait: an answer that comes late must not move the state on from
        // where the dictation ended.
        EXPECT_EQ(state().currentState(), end);
        EXPECT_EQ(rig.windows.recordingWindowVisible, nothingHeard);
        if (nothingHeard) {
            // The state is complete here, so the empty result text is what sets this case apart
            // from a successful dictation.
            EXPECT_TRUE(state().resultText().isEmpty()) << "the window says that no voice was found";
        } else {
            // The recorded icons cover the whole case, so a completion icon shown for a moment and
            // replaced would still be found.
            EXPECT_FALSE(images.contains(QStringLiteral("IconComplete"))) << images.join(u',').toStdString();
            EXPECT_FALSE(completionSoundPlayed());
        }
        // Only the alerts of this case: those before it are cut off by the count taken at its
        // start.
        const QStringList shown = alertTitles().mid(alertsBefore);
        EXPECT_EQ(shown, c.alert.isEmpty() ? QStringList{} : QStringList{c.alert});
        EXPECT_EQ(rig.shortcuts->isEnabled(ShortcutName::cancelRecording), rig.windows.recordingWindowVisible)
            << "Esc is held while the window is shown, and only then";
        // Closes the window that the completed case leaves open, so the next case starts from
        // ready. The other cases are in that state already.
        rig.shortcuts->press(ShortcutName::cancelRecording);
        ASSERT_TRUE(waitForState(RecordingState::ready, 30s));
        rig.settle();
    }
}

// The entries of a /proc/self folder: the process's open descriptors or its threads.
qsizetype processEntries(const char* folder) {
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

// Dictation after dictation, in every cloud path (a live stream, a pre-recorded request, a
// rewrite), the process holds no more descriptors or threads than after the first few: the
// hundredth dictation costs what the first did.
TEST_F(AppDelegateCloudDictation, ManyDictationsInARowLeaveNoDescriptorsOrThreadsBehind) {
    http.setReply("POST", "/v1/listen", Reply::text(200, prerecordedAnswer("Hello."), "application/json"));
    http.setReply("POST", "/v1/chat/completions",
                  Reply::chunked(200, {R"(data: {"choices":[{"delta":{"content":"Rewritten."}}]})"
                                       "\n\n",
                                       "data: [DONE]\n\n"}));
    // The modes share one voice model and differ in their switches, so each of them takes another
    // path through the same service.
    const auto serviceMode = [&](const QString& name) {
        Mode mode = modes().createMode(name);
        mode.voiceModelID = QStringLiteral("pv-deepgram-nova-2");
        return mode;
    };
    Mode live = serviceMode(QStringLiteral("Live"));
    live.realtimeOutput = true;
    Mode rewrite = serviceMode(QStringLiteral("Rewrite"));
    rewrite.languageModelEnabled = true;
    rewrite.languageModelID = Model::pvGpt4oMini().id;
    const Mode prerecorded = serviceMode(QStringLiteral("Prerecorded"));
    // Saved once before the rounds; afterwards a dictation only switches between them, and saving
    // adds nothing to what is measured.
    for (const Mode& mode : {live, rewrite, prerecorded}) {
        ASSERT_TRUE(modes().saveMode(mode));
    }
    rig.settle();

    // Reports failure through its result, since the ASSERT macros cannot be used in a function
    // that returns a value. The expected text is also what the scripted stream sends.
    const auto dictateIn = [&](const Mode& mode, const QString& expected) {
        modes().setActiveMode(mode.key, true);
        rig.settle();
        const std::size_t sessionsBefore = stream.sessions().size();
        rig.shortcuts->press(ShortcutName::toggleRecording);
        if (!waitForState(RecordingState::recording)) {
            return false;
        }
        // Only the live mode opens a stream, so only there is a connection awaited.
        if (mode.realtimeOutput &&
            !TestEnvironment::waitUntil([&] { return state().webSocketManager().isConnected(); })) {
            return false;
        }
        rig.feed(SpeechSamples::tone(0.5, 440.0, 0.3f));
        rig.shortcuts->press(ShortcutName::toggleRecording);
        if (mode.realtimeOutput) {
            const QByteArray endOfStream = R"({"type":"CloseStream"})";
            if (!TestEnvironment::waitUntil([&] {
                    // Sessions of earlier rounds stay in the list, and their last message is the
                    // same end of stream. Without this check the condition would be met by the
                    // previous session before the new one exists.
                    if (stream.sessions().size() <= sessionsBefore) {
                        return false;
                    }
                    const auto& received = stream.sessions().back().received;
                    return !received.empty() && !received.back().binary &&
                           received.back().data == endOfStream;
                })) {
                return false;
            }
            // Sent only after the client has ended its stream, in the order final words, metadata,
            // close.
            stream.sendText(streamResult(expected, true));
            stream.sendText(QStringLiteral(R"({"type":"Metadata","request_id":"r"})"));
            stream.closeSession();
        }
        if (!waitForState(RecordingState::complete)) {
            return false;
        }
        rig.settle();
        // Each text differs from the one delivered just before it: "Live 4.", "Rewritten.",
        // "Hello.", "Live 5.". A dictation that pasted nothing would therefore be noticed.
        return clipboard() == expected;
    };
    const auto round = [&](int number) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(dictateIn(live, QStringLiteral("Live %1.").arg(number)));
        EXPECT_TRUE(dictateIn(rewrite, QStringLiteral("Rewritten.")));
        EXPECT_TRUE(dictateIn(prerecorded, QStringLiteral("Hello.")));
    };
    // Three rounds of three dictations come before the first count, so that whatever is created
    // once and then kept is already included in it.
    for (int number = 0; number < 3; ++number) {
        round(number);
    }
    const qsizetype descriptors = processEntries("/proc/self/fd");
    const qsizetype threads = processEntries("/proc/self/task");
    // Twenty more rounds, 60 dictations. One thread left behind by each would exceed the limit
    // many times over. The numbers go on from 3, so the live texts stay distinct.
    for (int number = 3; number < 23; ++number) {
        round(number);
    }
    // A socket closed by the service is freed after its close handshake.
    TestEnvironment::waitUntil([] { return false; }, 1000ms);
    rig.settle();
    // A margin of two allows for small variations that do not grow with the number of dictations.
    EXPECT_LE(processEntries("/proc/self/fd"), descriptors + 2);
    EXPECT_LE(processEntries("/proc/self/task"), threads + 2);
}

TEST_F(AppDelegateCloudDictation, NamesOnTheScreenGoToTheStreamOnlyWithApplicationContext) {
    // The same window is in front in both passes, so the mode's switch is the only thing that can
    // make the name appear or not.
    for (const bool withContext : {false, true}) {
        SCOPED_TRACE(withContext);
        Mode live = cloudMode(QStringLiteral("pv-deepgram-nova-2"));
        live.realtimeOutput = true;
        live.contextFromActiveApplication = withContext;
        activate(live);
        const std::size_t sessionsBefore = stream.sessions().size();
        rig.shortcuts->press(ShortcutName::toggleRecording);
        ASSERT_TRUE(waitForState(RecordingState::recording));
        // The recording state can be reached before the server has seen the connection, so a new
        // session is awaited before its target is read.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return stream.sessions().size() > sessionsBefore; }));
        // The keywords travel in the address the stream is opened with, so no audio has to be sent
        // to check them.
        const QByteArray target = stream.sessions().back().target;
        EXPECT_EQ(target.contains("keywords=Giulia"), withContext) << target.toStdString();
        EXPECT_TRUE(target.contains("keywords=parlavinetto")) << "the vocabulary always goes";
        // Ends the stream without a result. The next pass activates another mode and must start
        // from ready.
        rig.delegate->cancelRecording();
        ASSERT_TRUE(waitForState(RecordingState::ready));
    }
}

// The window in front is read once per dictation: its names go as the speech service's keywords
// and into the language model's prompt from one capture, with the recognition after the stop and
// with the live stream from its start.
TEST_F(AppDelegateCloudDictation, OneDictationReadsTheWindowOnceForTheKeywordsAndThePrompt) {
    http.setReply("POST", "/v1/listen", Reply::text(200, prerecordedAnswer("Hello."), "application/json"));
    http.setReply("POST", "/v1/chat/completions",
                  Reply::chunked(200, {R"(data: {"choices":[{"delta":{"content":"Hello, Giulia."}}]})"
                                       "\n\n",
                                       "data: [DONE]\n\n"}));
    // Counts how often the focused window was asked for, which stands for one capture of its
    // content.
    const auto windowReads = [&] {
        return accessibility->singleRequests.count(QStringLiteral("AXFocusedWindow"));
    };
    // The requests of one dictation, from the `first` on.
    const auto chatPrompt = [&](std::size_t first) -> QByteArray {
        const auto requests = http.requests();
        // Starts at the given index, because the requests of the previous pass are still in the
        // list. If no chat request is found the result is empty, and the check of the prompt
        // fails.
        for (std::size_t i = first; i < requests.size(); ++i) {
            if (requests[i].target == "/v1/chat/completions") {
                return requests[i].body;
            }
        }
        return {};
    };
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live stream" : "recognition after the stop");
        Mode mode = cloudMode(QStringLiteral("pv-deepgram-nova-2"));
        // The two passes differ only here: recognition by one request after the stop, or by a
        // stream during the recording.
        mode.realtimeOutput = live;
        mode.contextFromActiveApplication = true;
        mode.languageModelEnabled = true;
        mode.languageModelID = Model::pvGpt4oMini().id;
        activate(mode);
        const std::size_t sessionsBefore = stream.sessions().size();
        const std::size_t requestsBefore = http.requests().size();
        // Taken after the mode is activated, so that reads made up to then are not charged to the
        // dictation.
        const qsizetype readsBefore = windowReads();

        rig.shortcuts->press(ShortcutName::toggleRecording);
        ASSERT_TRUE(waitForState(RecordingState::recording));
        if (live) {
            // Both sides are awaited: the server must have the new session and the client must
            // know that it is connected. From here on the last session is the one of this pass.
            ASSERT_TRUE(TestEnvironment::waitUntil([&] {
                return stream.sessions().size() > sessionsBefore && state().webSocketManager().isConnected();
            }));
            EXPECT_TRUE(stream.sessions().back().target.contains("keywords=Giulia"));
        }
        rig.feed(SpeechSamples::tone(0.5, 440.0, 0.3f));
        if (live) {
            // Makes sure that audio has reached the service before the stop, so the stream is
            // ended with something in it.
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return !stream.sessions().back().binaryFrames().empty(); }));
        }
        rig.shortcuts->press(ShortcutName::toggleRecording);
        if (live) {
            // The service answers the end of the stream with its final words and its close.
            ASSERT_TRUE(TestEnvironment::waitUntil([&] {
                const auto& received = stream.sessions().back().received;
                return !received.empty() && !received.back().binary &&
                       received.back().data == R"({"type":"CloseStream"})";
            }));
            stream.sendText(streamResult(QStringLiteral("Hello."), true));
            stream.closeSession();
        }
        ASSERT_TRUE(waitForState(RecordingState::complete)) << alertTitles().join(u',').toStdString();
        rig.settle();
        // The recognised text was "Hello.", so this text can only come from the language model's
        // reply.
        EXPECT_EQ(clipboard(), QStringLiteral("Hello, Giulia."));

        const auto requests = http.requests();
        // Must hold before the list is indexed with requestsBefore below.
        ASSERT_GT(requests.size(), requestsBefore);
        // Without a stream the first new request is the recognition, and it carries the keywords
        // in its target. In the live pass they were checked on the session instead.
        if (!live) {
            EXPECT_TRUE(requests[requestsBefore].target.contains("keywords=Giulia"))
                << requests[requestsBefore].target.toStdString();
        }
        const QByteArray prompt = chatPrompt(requestsBefore);
        // The heading alone would not do: the name from the window has to be in the prompt as
        // well.
        EXPECT_TRUE(prompt.contains("Names and Usernames: ") && prompt.contains("Giulia"))
            << prompt.toStdString();
        // Keywords and prompt have both been seen to hold the name by now, so a single read means
        // that they shared one capture.
        EXPECT_EQ(windowReads() - readsBefore, 1) << "one capture of the window for the whole dictation";
    }
}

// The application quits while the language model still rewrites: it ends without a crash, and
// the recording's files are on disk with the transcript.
TEST_F(AppDelegateCloudDictation, QuittingWhileTheLanguageModelRewritesKeepsTheTranscript) {
    http.setReply("POST", "/v1/listen", Reply::text(200, prerecordedAnswer("Hello."), "application/json"));
    Reply slowRewrite = Reply::chunked(200, {R"(data: {"choices":[{"delta":{"content":"Too late"}}]})"
                                             "\n\n",
                                             "data: [DONE]\n\n"});
    // Far longer than the quit below should need to begin, so the rewrite is still unanswered when
    // the delegate goes away.
    slowRewrite.delay = 5000ms;
    http.setReply("POST", "/v1/chat/completions", slowRewrite);
    Mode mode = cloudMode(QStringLiteral("pv-deepgram-nova-2"));
    mode.languageModelEnabled = true;
    mode.languageModelID = Model::pvGpt4oMini().id;
    activate(mode);
    // Taken before the dictation, so that its own folder can be told from any older ones.
    const QStringList before = DictationSession::recordingFolders();
    ASSERT_TRUE(dictate());
    // The chat request is sent with the transcript, so its arrival shows that recognition is
    // finished and the rewrite is under way.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return http.requestCount("POST", "/v1/chat/completions") > 0; }, 20s));

    quit();
    // The file must hold the recognised text, not the reply of the rewrite that never finished.
    expectRecordingKept(before, "Hello.");
}

} // namespace
