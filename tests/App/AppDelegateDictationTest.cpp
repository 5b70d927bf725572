/*
 * Runs a complete application delegate against the rig's test doubles and checks dictation from
 * the outside: shortcuts, notifications, menu entries, links and file requests go in, while
 * recorder state, alerts, windows, log lines, the pasteboard and the recording folders are read
 * back. The fixture launches the delegate, shifts the recorder's clock and notes the status icon
 * at each state change. A typical test installs the voice model first, since a start without it
 * only offers a download, then starts, feeds samples, stops and waits for a state. Work finishes
 * asynchronously, so checks follow either a wait that keeps the event loop running or a call to
 * settle.
 */
#include "App/AppDelegate.h"
#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Core/AppSwitches.h"
#include "Core/AudioDuration.h"
#include "Core/TimeUtilities.h"
#include "History/HistoryManager.h"
#include "Models/Model.h"
#include "Modes/LlamaState.h"
#include "Modes/ModeManager.h"
#include "support/AppDelegateRig.h"
#include "support/BackgroundCall.h"
#include "support/DictationRig.h"
#include "support/FakeSpeechClients.h"
#include "support/LogCapture.h"
#include "support/SoundFiles.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// gtest builds a new fixture for each test, so the delegate, the clock offset and the icon list
// start afresh. Values in AppSwitches are written outside the fixture, which is why tests set the
// ones they depend on themselves.
class AppDelegateDictation : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before the launch, so the delegate already finds onboarding completed when it
        // starts.
        AppSwitches::completedOnboarding.write(true);
        rig.launch();
        // The recorder's time is the real time plus an offset in milliseconds. Storing 31000 in
        // the offset after a start makes the recording look 31 seconds older at once, with no
        // waiting. The offset is atomic, so the clock may be read from another thread while a test
        // changes it.
        state()->setClock([this] { return currentTimeMillis() + clockOffset.load(); });
        // The icon is sampled once per state notification, so the list can hold the same name
        // several times in a row. Code that reads it has to allow for repeats.
        observation = observeNotificationScoped(AppEvent::whisperStateChange, [this](const QVariant&) {
            images << rig.delegate->statusIconName();
        });
    }

    WhisperState* state() { return rig.delegate->whisperState(); }
    // The task reaches the main thread, so the event loop must run while it is waited for.
    static bool waitFor(const std::shared_future<void>& task) {
        // A wait of zero only polls the future and returns at once, leaving the thread free for
        // events between two checks. False means that 60 seconds went by; the task may still be
        // running then.
        return TestEnvironment::waitUntil([&] { return task.wait_for(0s) == std::future_status::ready; },
                                          60s);
    }
    // Looks at the state as it is at each check and keeps no history, so a state entered and left
    // between two checks can be missed. A test that needs the passing states collects them from
    // the change signal or the notification instead.
    bool waitForState(RecordingState wanted, std::chrono::milliseconds timeout = 60s) {
        return TestEnvironment::waitUntil([&] { return state()->currentState() == wanted; }, timeout);
    }
    // Installs the voice model the mode manager names at the moment of the call. A test that later
    // moves to a mode with another voice model has to install that one as well.
    bool installModel() {
        return DictationRig::installWhisperModel(rig.delegate->modeManager().getVoiceModel());
    }
    // Starts a dictation with the toggle shortcut; true once it records.
    bool startWithShortcut() {
        rig.shortcuts->press(ShortcutName::toggleRecording);
        const bool recording = waitForState(RecordingState::recording, 120s);
        // A start that never records usually shows its cause elsewhere, so the alerts and the
        // offered downloads are reported as failures here. These failures do not end the test; the
        // caller still has to assert the returned value.
        if (!recording) {
            for (const auto& shown : rig.alerts->shown()) {
                ADD_FAILURE() << "alert: " << shown.request.messageText.toStdString() << " "
                              << shown.request.informativeText.toStdString();
            }
            ADD_FAILURE() << "downloads offered: " << rig.windows.downloads.join(u',').toStdString();
        }
        return recording;
    }

    // Speech the test model turns into some text (a tone may give none).
    static const std::vector<float>& speech() {
        // Built at the first call and kept for the rest of the process, so the speech is
        // synthesized once however many tests feed it. Callers share the same vector by reference
        // and can rely on its size for computing durations.
        static const std::vector<float> samples =
            SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the test")), 0.2, 0.2);
        return samples;
    }
    // The recording folders on disk.
    static QStringList recordingFolders() {
        // A recordings folder that cannot be resolved and one that holds nothing both give an
        // empty list, so an empty result means only that no recording was found.
        const auto recordings = appSubfolderURL(QStringLiteral("recordings"));
        return recordings ? QDir(recordings.value()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                          : QStringList{};
    }
    static nlohmann::json metadataOf(const QString& folder) {
        QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
        // A file that cannot be opened gives a null value, and text that does not parse gives a
        // discarded one, because the last argument of parse turns exceptions off. Calling value()
        // on either throws, so a test that reads a key from it fails instead of comparing against
        // the default.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    }
    // The change is applied between creating and saving, so the returned mode carries the same
    // settings that were saved. The save is checked with EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    Mode saveMode(const QString& name, const std::function<void(Mode&)>& change = {}) {
        Mode mode = rig.delegate->modeManager().createMode(name);
        if (change) {
            change(mode);
        }
        EXPECT_TRUE(rig.delegate->modeManager().saveMode(mode));
        return mode;
    }

    AppDelegateRig rig;
    std::atomic<qint64> clockOffset = 0;
    QStringList images;
    // Members are destroyed in reverse order, so the observation goes first, before the icon list
    // and the rig that its callback uses. Keep it last.
    Observation observation;
};

// Follows one dictation from the first press to the closed window. The same shortcut starts and
// stops it, and the cancel shortcut stays registered for as long as the window can be closed with
// it.
TEST_F(AppDelegateDictation, TheToggleShortcutRunsADictationAndTheImageFollows) {
    ASSERT_TRUE(installModel());
    int started = 0;
    const Observation counting =
        observeNotificationScoped(AppEvent::recordingStarted, [&](const QVariant&) { ++started; });

    ASSERT_TRUE(startWithShortcut());
    EXPECT_EQ(started, 1);
    // The cancel shortcut may be registered a little after the state has changed, so it is waited
    // for instead of being checked at once.
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return rig.shortcuts->isEnabled(ShortcutName::cancelRecording); }));
    EXPECT_TRUE(rig.windows.recordingWindowVisible);
    EXPECT_GT(rig.delegate->applicationState().recordingStartedAt(), 0);

    rig.feed(speech());
    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(waitForState(RecordingState::complete, 240s));
    rig.settle();
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::actionSubmit));
    ASSERT_TRUE(rig.windows.recordingWindowVisible);
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording))
        << "the window shows \"Close Esc\": Esc closes it while it is shown";

    const QStringList expected{QStringLiteral("IconLoading"), QStringLiteral("IconRecording"),
                               QStringLiteral("IconWorking"), QStringLiteral("IconComplete")};
    // Looks for the expected icons as a subsequence: the position moves on only when the next
    // expected name turns up, and other or repeated names are skipped. Loading, Loading,
    // Recording, Working, Complete ends at 4 and passes. Without Working the position stays at 2,
    // because a later Complete is not the name being looked for.
    qsizetype at = 0;
    for (const QString& image : images) {
        if (at < expected.size() && image == expected[at]) {
            ++at;
        }
    }
    EXPECT_EQ(at, expected.size()) << images.join(u',').toStdString();

    // Esc in `complete` hides the window and returns to ready; then Esc is the user's again.
    rig.shortcuts->press(ShortcutName::cancelRecording);
    ASSERT_TRUE(waitForState(RecordingState::ready));
    rig.settle();
    EXPECT_FALSE(rig.windows.recordingWindowVisible);
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording));
}

// The counterpart of the test above: with no window to close, the cancel shortcut is held only
// while there is a recording to cancel, and is given up by the time the dictation is complete.
TEST_F(AppDelegateDictation, WithoutTheWindowEscGoesBackOnceTheDictationIsOver) {
    ASSERT_TRUE(installModel());
    AppSwitches::recordingViewEnabled.write(false);
    ASSERT_TRUE(startWithShortcut());
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording)) << "Esc cancels the recording";
    rig.feed(speech());
    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(waitForState(RecordingState::complete, 240s));
    rig.settle();
    // Switched back on only after the dictation has settled, so the whole run, including its end,
    // sees the window turned off.
    AppSwitches::recordingViewEnabled.write(true);
    EXPECT_FALSE(rig.windows.recordingWindowVisible);
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording));
}

// No model is installed here on purpose. The toggle is called directly instead of through the
// shortcut because the call returns a future, which shows when the refused start is over.
TEST_F(AppDelegateDictation, AMissingLocalModelOpensItsDownloadInsteadOfRecording) {
    int started = 0;
    const Observation counting =
        observeNotificationScoped(AppEvent::recordingStarted, [&](const QVariant&) { ++started; });
    waitFor(rig.delegate->toggleRecording());
    rig.settle();
    EXPECT_EQ(rig.windows.downloads, QStringList{rig.delegate->modeManager().getVoiceModel().id});
    EXPECT_EQ(started, 0);
    EXPECT_EQ(state()->currentState(), RecordingState::ready);
}

TEST_F(AppDelegateDictation, PressesWhileProcessingOrLoadingChangeNothing) {
    ASSERT_TRUE(installModel());
    for (const RecordingState busy :
         {RecordingState::processing, RecordingState::printing, RecordingState::initializing}) {
        // The state is forced by hand with no dictation behind it, which holds each busy state
        // still for as long as the check needs. A real dictation might leave it before the toggle
        // arrives.
        state()->updateState(busy);
        rig.settle();
        // The counter and its observation live inside the loop, so each state is judged by its own
        // count and a start in one pass cannot show up in the next.
        int started = 0;
        const Observation counting =
            observeNotificationScoped(AppEvent::recordingStarted, [&](const QVariant&) { ++started; });
        waitFor(rig.delegate->toggleRecording());
        rig.settle();
        EXPECT_EQ(started, 0) << recordingStateName(busy).toStdString();
    }
}

// A refusal has to leave three things as they were: no new recording folder, the same busy state
// and no more than one new alert. The running dictation must not notice the request.
TEST_F(AppDelegateDictation, AFileHandedOverWhileADictationIsFinishedIsRefused) {
    ASSERT_TRUE(installModel());
    const QString audio = DictationRig::writeAudioFile(speech());
    ASSERT_FALSE(audio.isEmpty());
    for (const RecordingState busy : {RecordingState::processing, RecordingState::printing}) {
        SCOPED_TRACE(recordingStateName(busy).toStdString());
        state()->updateState(busy);
        rig.settle();
        const QStringList before = recordingFolders();
        // Alerts pile up over both passes, so each pass compares with the count it began with. The
        // last alert in the list is then the one this request caused.
        const auto alertsBefore = rig.alerts->shown().size();

        ASSERT_TRUE(waitFor(rig.delegate->transcribeFromFile(audio)));
        rig.settle();
        EXPECT_EQ(recordingFolders(), before);
        EXPECT_EQ(state()->currentState(), busy);
        ASSERT_EQ(rig.alerts->shown().size(), alertsBefore + 1);
        EXPECT_EQ(rig.alerts->shown().back().request.messageText,
                  QStringLiteral("Could not transcribe file"));
    }
}

// Together with the test for short recordings this brackets the limit for asking: 31 seconds asks
// first, 29 seconds cancels at once. Changing the limit means checking both offsets.
TEST_F(AppDelegateDictation, CancellingALongRecordingAsksFirst) {
    ASSERT_TRUE(installModel());
    ASSERT_TRUE(startWithShortcut());
    // Set only after the recording has begun, so the start time is taken from the unshifted clock.
    // An offset set earlier would move both ends and leave the measured length unchanged.
    clockOffset = 31000;

    rig.delegate->cancelRecording();
    rig.settle();
    EXPECT_EQ(rig.delegate->applicationState().displayState(),
              ApplicationState::DisplayState::cancelRecording);
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::actionSubmit));
    EXPECT_EQ(state()->currentState(), RecordingState::recording);

    // The cancel key while the confirmation shows lets the recording go on.
    rig.shortcuts->press(ShortcutName::cancelRecording);
    rig.settle();
    EXPECT_EQ(rig.delegate->applicationState().displayState(), std::nullopt);
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::actionSubmit));
    EXPECT_EQ(state()->currentState(), RecordingState::recording);

    // Asked again, then confirmed through the event the window posts.
    rig.delegate->cancelRecording();
    rig.settle();
    // Posting the event cancels without a second question, although the recording is still long
    // enough to be asked about. The question belongs to the call above, not to this event.
    postNotification(AppEvent::cancelRecording);
    ASSERT_TRUE(waitForState(RecordingState::ready));
    EXPECT_EQ(rig.delegate->applicationState().displayState(), std::nullopt);
    EXPECT_FALSE(rig.windows.recordingWindowVisible);
}

TEST_F(AppDelegateDictation, CancellingAShortRecordingCancelsAtOnce) {
    ASSERT_TRUE(installModel());
    ASSERT_TRUE(startWithShortcut());
    // The time that really passes after the start is added to these 29 seconds, so the cancel has
    // to follow directly. A slow step placed in between could carry the recording over the limit.
    clockOffset = 29000;
    rig.shortcuts->press(ShortcutName::cancelRecording);
    ASSERT_TRUE(waitForState(RecordingState::ready));
    EXPECT_EQ(rig.delegate->applicationState().displayState(), std::nullopt);
}

TEST_F(AppDelegateDictation, FileRequestsTranscribeTheFileOrAskForOne) {
    ASSERT_TRUE(installModel());
    const QString audio = DictationRig::writeAudioFile(speech());
    ASSERT_FALSE(audio.isEmpty());
    QStringList saved;
    const Observation savedObservation = observeNotificationScoped(
        AppEvent::recordingSaved, [&](const QVariant& object) { saved << object.toUrl().toLocalFile(); });

    postNotification(AppEvent::startTranscribeFromFile, QVariant(QUrl::fromLocalFile(audio)));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return saved.size() == 1; }, 240s));
    EXPECT_TRUE(QFile::exists(QDir(saved[0]).filePath(QStringLiteral("result.txt"))));
    EXPECT_TRUE(QFile::exists(QDir(saved[0]).filePath(QStringLiteral("meta.json"))));
    EXPECT_EQ(rig.windows.openPanels, 0);
    // The next request has to wait until this one is complete, because a file handed over while a
    // transcription is being processed is refused with an alert.
    ASSERT_TRUE(waitForState(RecordingState::complete));

    // Without a file the panel asks; the chosen file is transcribed.
    postNotification(AppEvent::startTranscribeFromFile);
    // Checked without any wait, so the panel has to be opened while the event is being posted. The
    // callback it leaves behind is then called by the test in place of a user choosing a file.
    ASSERT_EQ(rig.windows.openPanels, 1);
    rig.windows.panelCallback(audio);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return saved.size() == 2; }, 240s));
}

TEST_F(AppDelegateDictation, AModeWithALocalLanguageModelDeliversTheModelsAnswer) {
    ASSERT_TRUE(installModel());
    const Model local = Model::mistral7bInstructV02();
    // QFile::copy neither creates folders nor overwrites, so the target's folder must exist
    // already and the file must not.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PARLAVINETTO_STORIES_MODEL), local.localURL()));
    Mode rewriting = rig.delegate->modeManager().createMode(QStringLiteral("Rewrite"));
    rewriting.languageModelEnabled = true;
    rewriting.languageModelID = local.id;
    rewriting.prompt = QStringLiteral("Once upon a time");
    rewriting.contextFromClipboard = true;
    ASSERT_TRUE(rig.delegate->modeManager().saveMode(rewriting));
    rig.delegate->modeManager().setActiveMode(rewriting.key, false);
    rig.settle();
    const QString audio = DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f));
    ASSERT_FALSE(audio.isEmpty());
    QStringList saved;
    const Observation savedObservation = observeNotificationScoped(
        AppEvent::recordingSaved, [&](const QVariant& object) { saved << object.toUrl().toLocalFile(); });
    std::vector<RecordingState> states;
    QObject::connect(state(), &WhisperState::currentStateChanged,
                     [&](RecordingState changed) { states.push_back(changed); });

    // The transcript of a tone may be empty; the clipboard text keeps the model in play.
    rig.pasteboard->copyTextFromElsewhere(QStringLiteral("a little girl"));
    ASSERT_TRUE(waitFor(rig.delegate->transcribeFromFile(audio)));
    ASSERT_TRUE(rig.delegate->llamaState().model().has_value()) << "the mode's model is loaded first";
    EXPECT_EQ(rig.delegate->llamaState().model()->id, local.id);
    // The folder is announced at least twice, first with the transcript and again once the answer
    // is in the metadata. Waiting for the state alone, or for one save, could read the file before
    // the answer is there.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return !states.empty() && states.back() == RecordingState::complete && saved.size() >= 2; },
        240s))
        << "the metadata is written again with the answer";

    QFile metadataFile(QDir(saved.back()).filePath(QStringLiteral("meta.json")));
    ASSERT_TRUE(metadataFile.open(QIODevice::ReadOnly));
    const auto metadata = nlohmann::json::parse(metadataFile.readAll().toStdString(), nullptr, false);
    // On a value that is not an object, contains() simply returns false, so unreadable metadata
    // ends the test here with its dump instead of throwing at the lookup below.
    ASSERT_TRUE(metadata.contains("llmResult")) << metadata.dump();
    const QString answer = QString::fromStdString(metadata["llmResult"].get<std::string>());
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(state()->resultText(), answer);
    // The answer is delivered in one go: saving the recording twice must not bring a second pass
    // through printing.
    EXPECT_EQ(std::count(states.begin(), states.end(), RecordingState::printing), 1);
}

TEST_F(AppDelegateDictation, URLActions) {
    Mode email = rig.delegate->modeManager().createMode(QStringLiteral("Work Email"));
    ASSERT_TRUE(rig.delegate->modeManager().saveMode(email));
    // Pins how the key is made from the name: "Work Email" becomes "work email". The links below
    // carry it as work%20email, so they depend on this form.
    ASSERT_EQ(email.key, QStringLiteral("work email"));
    rig.settle();
    const QString defaultKey = rig.delegate->modeManager().activeMode().key;
    const QString toggled = QStringLiteral("Deeplink: Toggling record");

    // The links of one case are handed over together in a single call, and the expectations
    // describe the outcome after all of them have been handled.
    struct Case {
        QStringList urls;
        bool toggles;
        int settingsOpens;
        QString activeKey;
    };
    // Links are matched exactly: a trailing slash, a capital letter in the action or a scheme in
    // capitals makes the record link count for nothing. The key is percent-decoded and found
    // behind other parameters too. The value ..%2Fsettings decodes to ../settings, which names no
    // mode, so the active mode stays as it was.
    const Case cases[] = {
        {{QStringLiteral("parlavinetto://record")}, true, 0, defaultKey},
        {{QStringLiteral("parlavinetto://record/")}, false, 0, defaultKey},
        {{QStringLiteral("parlavinetto://Record")}, false, 0, defaultKey},
        {{QStringLiteral("PARLAVINETTO://record")}, false, 0, defaultKey},
        // The scheme counts only at the start of a link.
        {{QStringLiteral("recordparlavinetto://")}, false, 0, defaultKey},
        {{QStringLiteral("other:parlavinetto://record")}, false, 0, defaultKey},
        {{QStringLiteral("parlavinetto://settings")}, false, 1, defaultKey},
        {{QStringLiteral("parlavinetto://settingsparlavinetto://")}, false, 0, defaultKey},
        {{QStringLiteral("parlavinetto://mode?key=work%20email")}, false, 0, email.key},
        {{QStringLiteral("parlavinetto://mode?other=1&key=work%20email")}, false, 0, email.key},
        {{QStringLiteral("parlavinetto://modeparlavinetto://mode?key=work%20email")}, false, 0, defaultKey},
        // A key naming no mode is logged; the links after it are still handled.
        {{QStringLiteral("parlavinetto://mode?key=missing"), QStringLiteral("parlavinetto://settings")},
         false,
         1,
         defaultKey},
        {{QStringLiteral("parlavinetto://mode?key=..%2Fsettings"), QStringLiteral("parlavinetto://settings")},
         false,
         1,
         defaultKey},
        {{QStringLiteral("parlavinetto://mode"), QStringLiteral("parlavinetto://record")},
         true,
         0,
         defaultKey},
    };
    for (const Case& c : cases) {
        // Each case starts from the default mode, a zero count and an empty log. Without this, a
        // mode chosen or settings opened by an earlier case would be counted for a later one.
        rig.delegate->modeManager().setActiveMode(defaultKey, false);
        rig.windows.settingsOpens = 0;
        LogCapture log;
        rig.delegate->openURLs(c.urls);
        rig.settle();
        const std::string what = c.urls.join(u' ').toStdString();
        // A record link is recognised by its log line, not by a recording: no model is installed
        // in this test, so a toggle cannot get as far as the microphone.
        EXPECT_EQ(log.contains(toggled), c.toggles) << what;
        EXPECT_EQ(rig.windows.settingsOpens, c.settingsOpens) << what;
        EXPECT_EQ(rig.delegate->modeManager().activeMode().key, c.activeKey) << what;
        EXPECT_TRUE(log.contains(QStringLiteral("Deeplink url: ") + c.urls.first())) << what;
    }
}

TEST_F(AppDelegateDictation, FilesTheAudioLibraryCannotReadAreRefusedWithAnAlertThatNamesThem) {
    // No model: an accepted file gets as far as offering the model's download.
    const std::vector<float> tone = SpeechSamples::tone(0.5, 440.0, 0.3f);
    const QString wav = DictationRig::writeAudioFile(tone);
    const QString home = TestEnvironment::home();
    const QString caf = home + QStringLiteral("/talk.caf");
    const QString w64 = home + QStringLiteral("/talk.w64");
    // The two containers differ from each other in sample rate and sample format as well, so
    // acceptance cannot hang on one particular layout.
    ASSERT_TRUE(SoundFiles::write(caf, tone, 44100, SF_FORMAT_CAF | SF_FORMAT_PCM_16));
    ASSERT_TRUE(SoundFiles::write(w64, tone, 22050, SF_FORMAT_W64 | SF_FORMAT_FLOAT));
    // The name ends in .wav but the content is text, so a check by extension would let it through.
    // Only opening the file shows that it holds no audio.
    const QString text = home + QStringLiteral("/notes.wav");
    TestFiles::writeFile(text, "not audio at all, only text\n");
    const QString started = QStringLiteral("Present recording view: Transcribe from file");
    struct Case {
        QString url;
        QString refused; // the path the alert names; empty when the file is taken
        QString reason;
    };
    // A local link is named in the alert by its path, while one with a foreign host has no local
    // path and is named by the whole link. The refused cases come before the accepted ones, so the
    // check for an empty recordings folder is not touched by a file that was taken.
    const Case cases[] = {
        {QUrl::fromLocalFile(text).toString(), text, QStringLiteral("not an audio file that can be read")},
        {QUrl::fromLocalFile(home).toString(), home, QStringLiteral("It is a folder, not a file.")},
        {QStringLiteral("file:///dev/zero"), QStringLiteral("/dev/zero"),
         QStringLiteral("It is not a regular file.")},
        {QUrl::fromLocalFile(home + QStringLiteral("/missing.wav")).toString(),
         home + QStringLiteral("/missing.wav"), QStringLiteral("The file does not exist.")},
        {QStringLiteral("file://elsewhere/talk.wav"), QStringLiteral("file://elsewhere/talk.wav"),
         QStringLiteral("It is not a file on this computer.")},
        {QUrl::fromLocalFile(wav).toString(), QString(), QString()},
        {QUrl::fromLocalFile(caf).toString(), QString(), QString()},
        {QUrl::fromLocalFile(w64).toString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        LogCapture log;
        const size_t alertsBefore = rig.alerts->shown().size();
        rig.delegate->openURLs({c.url});
        rig.settle();
        // For an accepted file the log line is all there is to check; the alert checks below apply
        // to refusals only.
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(TestEnvironment::waitUntil([&] { return log.contains(started); }, 10s));
            continue;
        }
        ASSERT_TRUE(
            TestEnvironment::waitUntil([&] { return rig.alerts->shown().size() == alertsBefore + 1; }));
        const AlertRequest alert = rig.alerts->shown().back().request;
        EXPECT_EQ(alert.messageText, QStringLiteral("Could not transcribe file"));
        EXPECT_TRUE(alert.informativeText.startsWith(c.refused + QStringLiteral(" was not transcribed.")))
            << alert.informativeText.toStdString();
        EXPECT_TRUE(alert.informativeText.contains(c.reason)) << alert.informativeText.toStdString();
        EXPECT_FALSE(log.contains(started));
        EXPECT_TRUE(recordingFolders().isEmpty());
    }
}

TEST_F(AppDelegateDictation, AModeChangeWhileRecordingGoesOnInTheNewModeWithoutLosingAudio) {
    ASSERT_TRUE(installModel());
    const auto base = rig.delegate->modelManager().getVoiceModel(QStringLiteral("base"));
    ASSERT_TRUE(base);
    // Both voice models have to be on disk: the first to start recording, the second for the
    // switch in the middle of it.
    ASSERT_TRUE(DictationRig::installWhisperModel(*base));
    const Mode meeting =
        saveMode(QStringLiteral("Meeting"), [](Mode& mode) { mode.voiceModelID = QStringLiteral("base"); });
    QStringList saved;
    const Observation savedObservation = observeNotificationScoped(
        AppEvent::recordingSaved, [&](const QVariant& object) { saved << object.toUrl().toLocalFile(); });

    ASSERT_TRUE(startWithShortcut());
    rig.feed(speech());
    rig.delegate->selectMode(meeting); // as the menu does
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return state()->loadedModel() == QStringLiteral("base"); }));
    // It records all along: never `initializing` with the microphone still open.
    EXPECT_FALSE(TestEnvironment::waitUntil(
        [&] { return state()->currentState() != RecordingState::recording; }, 500ms));
    EXPECT_EQ(rig.backend->openStreamCount(), 1);
    rig.feed(speech());

    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return saved.size() == 1; }, 240s));
    const nlohmann::json metadata = metadataOf(saved.front());
    EXPECT_EQ(metadata.value("modeName", ""), "Meeting");
    EXPECT_EQ(metadata.value("modelKey", ""), "base");
    // The speech was fed twice at 16000 samples a second. With 32000 samples that makes 2 * 32000
    // / 16000 = 4 seconds, and the metadata, which counts milliseconds, must then give at least
    // 3.9. Losing either part would fall far below that.
    const double recorded = 2.0 * double(speech().size()) / 16000.0;
    EXPECT_GE(metadata.value("duration", 0.0) / 1000.0, recorded - 0.1)
        << "both parts of the speech are kept";
    EXPECT_EQ(rig.backend->openStreamCount(), 0);
    ASSERT_TRUE(waitForState(RecordingState::complete));
    EXPECT_EQ(recordingFolders().size(), 1);
}

TEST_F(AppDelegateDictation, AReleasePressOrCancelWhileStartingIsCarriedOutOnceItRecords) {
    const Model ax = Model::axSmallEn();
    // An empty folder is enough for this model to count as downloaded, since the engine that would
    // read it is replaced below.
    ASSERT_TRUE(QDir().mkpath(ax.localURL()));
    auto engine = std::make_shared<FakeAxEngine>();
    engine->answerWith(
        {std::optional<AxTranscriptionResult>(AxTranscriptionResult{QStringLiteral("Short note."), {}})});
    // The factory hands out the same engine at every load, so the test can hold and release its
    // prewarm from outside.
    state()->setAxEngineFactory(
        [engine](const AxEngineSettings&) -> Result<std::shared_ptr<AxEngine>, QString> {
            return std::shared_ptr<AxEngine>(engine);
        });
    const Mode quick = saveMode(QStringLiteral("Quick"), [&](Mode& mode) { mode.voiceModelID = ax.id; });
    rig.delegate->modeManager().setActiveMode(quick.key, false);
    // The catalogue sees the model's folder.
    rig.delegate->modelManager().isModelDownloaded(ax);
    rig.settle();

    enum class Action { release, secondPress, cancel };
    struct Case {
        const char* what;
        Action action;
        RecordingState endsIn;
        QString pasted;
    };
    const Case cases[] = {
        {"push-to-talk release", Action::release, RecordingState::complete, QStringLiteral("Short note.")},
        {"second press", Action::secondPress, RecordingState::complete, QStringLiteral("Short note.")},
        {"cancel", Action::cancel, RecordingState::ready, QStringLiteral("old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSwitches::pushToTalkEnabled.write(c.action == Action::release);
        // Unloading makes every case load the model again. With the model still loaded the start
        // would have no initializing phase to act in.
        state()->unloadVoiceModel();
        // A marker that only a delivered transcript replaces: finding "old" afterwards shows that
        // the cancelled case pasted nothing.
        rig.pasteboard->copyTextFromElsewhere(QStringLiteral("old"));
        // Held before the press, so the load cannot finish before the action below has been made.
        // It is let go only after the action has settled.
        engine->holdPrewarm(true);
        rig.shortcuts->press(ShortcutName::toggleRecording);
        ASSERT_TRUE(waitForState(RecordingState::initializing));
        // A condition that stays false keeps the event loop running for the whole time, where a
        // plain sleep would stop the delegate from seeing the press.
        TestEnvironment::waitUntil([] { return false; }, 250ms); // a hold, for push-to-talk
        switch (c.action) {
        case Action::release:
            rig.shortcuts->release(ShortcutName::toggleRecording);
            break;
        case Action::secondPress:
            rig.shortcuts->press(ShortcutName::toggleRecording);
            break;
        case Action::cancel:
            rig.delegate->cancelRecording(); // the window's button: Esc is not held yet
            break;
        }
        rig.settle();
        engine->holdPrewarm(false);
        // Both parts are needed: no stream is open during the start either, and reaching the final
        // state does not by itself show that the microphone was closed.
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return state()->currentState() == c.endsIn && rig.backend->openStreamCount() == 0; }, 60s))
            << recordingStateName(state()->currentState()).toStdString();
        rig.settle();
        EXPECT_EQ(rig.pasteboard->text(), c.pasted);
        EXPECT_EQ(rig.windows.recordingWindowVisible, c.action != Action::cancel);
        EXPECT_EQ(rig.backend->openedStreams().empty(), false) << "it did record";
    }
    // Three cases ran, and the released and the twice pressed one keep a folder each, which makes
    // two.
    EXPECT_EQ(recordingFolders().size(), 2) << "the cancelled recording left nothing behind";
}

TEST_F(AppDelegateDictation, TheMicrophoneOpensBeforeTheModesLanguageModelLoads) {
    ASSERT_TRUE(installModel());
    // The language model's file is a pipe: its load waits until the test writes to it.
    const Model local = Model::mistral7bInstructV02();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(local.localURL()).absolutePath()));
    // Opening a pipe for reading blocks until someone opens it for writing, which holds the
    // language model's load at a known point for as long as the test wants.
    ASSERT_EQ(::mkfifo(QFile::encodeName(local.localURL()).constData(), 0600), 0);
    const Mode rewriting = saveMode(QStringLiteral("Rewrite"), [&](Mode& mode) {
        mode.languageModelEnabled = true;
        mode.languageModelID = local.id;
    });
    rig.delegate->modeManager().setActiveMode(rewriting.key, false);
    rig.settle();

    rig.shortcuts->press(ShortcutName::toggleRecording);
    // The result is kept and asserted only after the pipe has been opened for writing. Asserting
    // here would end a failing test with the load still stuck on the pipe.
    const bool recorded = waitForState(RecordingState::recording, 30s);
    // Let the load go on (and fail on the empty file), whatever happened.
    std::thread([path = local.localURL()] {
        QFile pipe(path);
        if (pipe.open(QIODevice::WriteOnly)) {
            pipe.close();
        }
    }).detach();
    ASSERT_TRUE(recorded) << "the recording starts while the language model still loads";
    EXPECT_EQ(rig.backend->openStreamCount(), 1);
    rig.feed(speech());
    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(waitForState(RecordingState::complete, 240s)) << "the transcript is delivered instead";
}

TEST_F(AppDelegateDictation, TheFrontmostApplicationsModeIsFoundBesideTheRunningRecording) {
    ASSERT_TRUE(installModel());
    const Mode mail =
        saveMode(QStringLiteral("Mail"), [](Mode& mode) { mode.activationApps = {QStringLiteral("Mail")}; });
    rig.settle();
    // The model is ready from an earlier dictation, so nothing but the desktop could hold the start.
    ASSERT_TRUE(runInBackground([&] { return state()->loadModel().ok(); }).value_or(false));
    state()->updateState(RecordingState::ready);
    rig.settle();
    RunningApplication front;
    front.processIdentifier = 77;
    front.localizedName = QStringLiteral("Mail");
    rig.workspace->frontmost = front;
    std::promise<void> answer;
    // A shared future can be copied into the hook, and once the promise is set every later wait on
    // it returns at once, so only the questions asked before that are held up.
    const std::shared_future<void> answered = answer.get_future().share();
    rig.workspace->beforeFrontmostAnswer = [answered] { answered.wait(); };
    QStringList saved;
    const Observation savedObservation = observeNotificationScoped(
        AppEvent::recordingSaved, [&](const QVariant& object) { saved << object.toUrl().toLocalFile(); });

    int activeUpdates = 0;
    const Observation counting =
        observeNotificationScoped(AppEvent::modeActiveUpdate, [&](const QVariant&) { ++activeUpdates; });

    rig.shortcuts->press(ShortcutName::toggleRecording);
    const bool recordedFirst = waitForState(RecordingState::recording, 5s);
    // Answered before the result is asserted, so the desktop is let go whether or not the
    // recording began in time. Up to here the hook blocks every answer, so a start that waited for
    // the desktop would miss the 5 seconds.
    answer.set_value();
    ASSERT_TRUE(recordedFirst) << "a slow desktop does not hold the microphone back";
    rig.feed(speech());
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return rig.delegate->modeManager().activeMode().key == mail.key; }));
    EXPECT_EQ(state()->currentState(), RecordingState::recording);
    // The switch is the tray menu's own: it is announced, and the menu ticks and names the mode.
    rig.settle();
    EXPECT_EQ(activeUpdates, 1);
    const QStringList titles = rig.menuTitles();
    ASSERT_GE(titles.size(), 7);
    EXPECT_EQ(titles.at(6), QStringLiteral("Mail (English)"));
    QStringList ticked;
    // The menu is read by position: entry 5 holds the submenu of modes, and title 6 gives the
    // active mode with its language. An entry added above them shifts both numbers.
    for (const QAction* item : rig.delegate->menu().actions().at(5)->menu()->actions()) {
        if (item->isChecked()) {
            ticked << item->text();
        }
    }
    EXPECT_EQ(ticked, QStringList{QStringLiteral("Mail")});
    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return saved.size() == 1; }, 240s));
    EXPECT_EQ(metadataOf(saved.front()).value("modeName", ""), "Mail")
        << "the recording runs in the application's mode";
}

TEST_F(AppDelegateDictation, AFailedStartSaysWhyAndReturnsToReady) {
    ASSERT_TRUE(installModel());
    rig.backend->failNextStream(
        AudioBackendError{AudioBackendError::Kind::noSuchDevice, QStringLiteral("unplugged")});
    const std::size_t alertsBefore = rig.alerts->shown().size();
    LogCapture log;
    // The task is waited for before the state, because the state is ready before the start as well
    // and waiting for it alone could pass before anything has failed.
    waitFor(rig.delegate->toggleRecording());
    ASSERT_TRUE(waitForState(RecordingState::ready));
    rig.settle();
    ASSERT_EQ(rig.alerts->shown().size(), alertsBefore + 1);
    EXPECT_EQ(rig.alerts->shown().back().request.messageText, QStringLiteral("Could not start recording"));
    EXPECT_FALSE(log.contains(QStringLiteral("Recording started")));
    EXPECT_FALSE(rig.windows.recordingWindowVisible);
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording));
}

TEST_F(AppDelegateDictation, WithoutAChosenDeviceTheDefaultInputRecords) {
    ASSERT_TRUE(installModel());
    // A device chosen once that has gone away, before the device list was checked again.
    AudioSettings::selectedDeviceID.write(QStringLiteral("unplugged-headset"));
    ASSERT_TRUE(startWithShortcut());
    const auto opened = rig.backend->openedStreams();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().sourceName, QStringLiteral("mic"));
    rig.feed(speech());
    rig.shortcuts->press(ShortcutName::toggleRecording);
    ASSERT_TRUE(waitForState(RecordingState::complete, 240s))
        << "what the default input heard is transcribed";
}

TEST_F(AppDelegateDictation, ACancelledRecordingLeavesNothingOnDisk) {
    ASSERT_TRUE(installModel());
    ASSERT_TRUE(startWithShortcut());
    rig.feed(speech());
    // The folder exists while the recording runs, so finding none afterwards proves that the
    // cancel removed it and not that it was never made.
    ASSERT_EQ(recordingFolders().size(), 1);
    rig.shortcuts->press(ShortcutName::cancelRecording);
    ASSERT_TRUE(waitForState(RecordingState::ready));
    rig.settle();
    EXPECT_TRUE(recordingFolders().isEmpty());
    // The history is read again from the disk before it is checked, so an entry left behind by the
    // cancelled recording would turn up here.
    rig.delegate->historyManager().loadRecordings();
    rig.settle();
    EXPECT_TRUE(rig.delegate->historyManager().recordings().empty());
}

TEST_F(AppDelegateDictation, QuittingFromTheMenuWhileRecordingSavesAllOfTheAudio) {
    ASSERT_TRUE(installModel());
    ASSERT_TRUE(startWithShortcut());
    rig.feed(speech());
    // The folder's name is taken before quitting, while the recording is known to be the only one,
    // and is used afterwards to find its audio file.
    const QStringList folders = recordingFolders();
    ASSERT_EQ(folders.size(), 1);
    QAction* quit = rig.delegate->menu().actions().last();
    ASSERT_EQ(quit->text(), QStringLiteral("Quit"));

    quit->trigger();
    rig.settle();
    const QString wav = QDir(appSubfolderURL(QStringLiteral("recordings")).value())
                            .filePath(folders.front() + QStringLiteral("/output.wav"));
    // Multiplied before dividing, because the division drops the remainder: 24000 samples give
    // 24000 * 1000 / 16000 = 1500 ms, while dividing first would give only 1000.
    const auto spoken = std::int64_t(speech().size() * 1000 / 16000);
    EXPECT_GE(audioDurationMilliseconds(wav), spoken) << "the audio since the last checkpoint is there too";
}

// Reopening with neither a file nor a link brings up the settings exactly once.
TEST_F(AppDelegateDictation, AStartWithNothingToHandOverShowsTheSettings) {
    rig.delegate->applicationShouldHandleReopen();
    rig.settle();
    EXPECT_EQ(rig.windows.settingsOpens, 1);
}

} // namespace
