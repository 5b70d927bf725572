// A microphone or sound server that goes away in the middle of a dictation: the user is told,
// and the dictation finishes with what was recorded until then.

#include "App/WhisperState.h"
#include "Core/Alerts.h"
#include "Models/Model.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Both cases run in turn on one rig, so the completions, alerts, client calls and saved folders
// are each expected to grow by one per pass. An alert shown twice for one loss, or audio sent
// twice, breaks these counts.
TEST(WhisperStateLostInput, TheUserIsToldAndTheDictationFinishesWithWhatWasRecorded) {
    struct Case {
        const char* label;
        bool serverGoes;
        const char* messagePart;
    };
    const Case cases[] = {
        {"microphone unplugged", false, "microphone was disconnected"},
        {"sound server stopped", true, "sound server stopped"},
    };
    DictationRig rig;
    Mode mode;
    mode.voiceModelID = Model::pvDeepgramNova2().id;
    rig.modeManager->setMode(mode);
    auto client = std::make_shared<FakePrerecordedSpeechClient>(Transcript{QStringLiteral("heard"), {}});
    rig.whisperState->setCloudSpeechClients(
        CloudSpeechClients{client, nullptr, [] { return Result<QString, QString>(QStringLiteral("key")); }});
    auto alerts = std::make_shared<RecordingAlertPresenter>();
    setAlertPresenter(alerts);
    int completed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(rig.start());
        ASSERT_EQ(rig.whisperState->currentState(), RecordingState::recording);
        // A constant signal of known length lets the check on the client compare the whole vector,
        // so samples dropped or added when the input goes away show up.
        rig.feed(std::vector<float>(8000, 0.2f));
        if (c.serverGoes) {
            rig.fakeBackend->setServerRunning(false);
        } else {
            rig.fakeBackend->endStreams(QStringLiteral("mic"));
        }
        // No stopRecording() is called: the loss of the input alone has to end the dictation. The
        // pre-increment makes the awaited total 1 in the first pass and 2 in the second.
        ASSERT_TRUE(rig.waitForCompletions(++completed, std::chrono::seconds(30)))
            << "the dictation does not stay in recording";
        // Waited for separately, so the test does not depend on whether the alert or the
        // completion comes first.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == size_t(completed); }));
        const AlertRequest alert = alerts->shown().back().request;
        EXPECT_EQ(alert.messageText, QStringLiteral("Recording stopped"));
        EXPECT_TRUE(alert.informativeText.contains(QString::fromLatin1(c.messagePart)))
            << alert.informativeText.toStdString();
        ASSERT_EQ(client->calls().size(), size_t(completed));
        EXPECT_EQ(client->calls().back().samples, std::vector<float>(8000, 0.2f));
        EXPECT_EQ(rig.savedFolders().size(), size_t(completed));
        // Undoes the server case, so that a case added after it would start with a running server.
        rig.fakeBackend->setServerRunning(true);
    }
    setAlertPresenter(nullptr);
}

} // namespace
