// The recording window of the real program on the test session's desktop: a dictation spoken
// into the microphone shows its state in the window while another application's text field keeps
// the focus and receives the text, and the quick mode switcher, opened by its shortcut, chooses
// a mode by the arrows and Return and by Alt with a digit, handing the keyboard back after. With
// the speech service's fixtures: the window holds up with a long result and a long mode name,
// every key it shows works, its wave moves, its badge and its messages show when they should.

#include "Context/AxManager.h"
#include "Core/AppSwitches.h"
#include "Models/Model.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Platform/UserDefaults.h"
#include "Speech/CloudSpeechWiring.h"
#include "support/AccessibleControls.h"
#include "support/AxFixtureProcess.h"
#include "support/DesktopSession.h"
#include "support/DictationRig.h"
#include "support/DictationSession.h"
#include "support/LongTexts.h"
#include "support/RunningApp.h"
#include "support/SpeechSamples.h"
#include "support/SpeechServiceAnswers.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;

// Given to the fixture as its title and compared with the active window's name, which is how the
// tests tell that the focus has not moved.
const QString targetTitle = QStringLiteral("Dictation Target");
// Has to be the exact title of the program's window: it is searched for between ^ and $, and the
// window's geometry is looked up by it.
const QString windowTitle = QStringLiteral("parlavinetto recording");

QString prefixed(const QString& line) {
    return QStringLiteral("[parlavinetto] ") + line;
}

// Empty stands both for a run that failed or took over ten seconds and for a search without a
// match, as xdotool then exits with an error. Callers that poll simply try again.
QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// True means that the keys were sent, not that a program has acted on them, so the tests wait for
// the effect afterwards. --clearmodifiers keeps a modifier that is still held from changing the
// shortcut.
bool press(const QString& keys) {
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

QString activeWindowName() {
    // Two chained commands in one run: the first finds the window, the second names the window
    // found.
    return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

bool recordingWindowShown() {
    // Searches for visible windows alone, so a window that exists but is hidden counts as not
    // shown.
    return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^") + windowTitle + u'$'})
                .isEmpty();
}

// Reads the settings file itself, because the program that writes it is another process. A file
// that is missing or caught half-written gives an empty key, which equals no mode's key, and the
// poll goes on.
QString storedActiveModeKey() {
    QFile file(UserDefaults::standardFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return json.is_object() ? QString::fromStdString(json.value("activeModeKey", std::string())) : QString();
}

QString fieldText(AccessibleControls& target) {
    const auto value = target.value(QStringLiteral("Name"));
    // The value is a variant; get_if gives null when it holds something other than text. A missing
    // field and an empty one therefore look the same to the caller.
    const QString* text = value ? std::get_if<QString>(&value->value) : nullptr;
    return text ? *text : QString();
}

// For dictations with the local speech model or none, typed into a separate fixture window. A test
// first prepares models and modes, then calls startApp, and may use `target` only after that.
class RecordingWindowDesktop : public ::testing::Test {
protected:
    void SetUp() override { AppSwitches::completedOnboarding.write(true); }

    // Starts the program, waits until its microphone is known, then opens the window the user
    // types in, which has the focus from then on.
    void startApp() {
        // Comes before the start, since the tests find the window's buttons through the
        // accessibility tree.
        app.showToAccessibility();
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Launch finished")), 60s))
            << app.output().toStdString();
        ASSERT_TRUE(TestEnvironment::waitUntil(
            [&] { return app.output().contains(QStringLiteral("Updating to default device")); }, 30s))
            << app.output().toStdString();
        // A message the program shows at launch on this machine is answered as a user would.
        TestEnvironment::waitUntil([] { return false; }, 2s);
        // Return is pressed only when a window with exactly this name is in front; the recording
        // window's longer title does not match, and with no message there the key would land in
        // some other window.
        if (activeWindowName() == u"parlavinetto") {
            press(QStringLiteral("Return"));
        }
        // Opened after the program's own message is gone, so that nothing of the launch takes the
        // focus from it again.
        target.emplace(QStringList{QStringLiteral("--title"), targetTitle, QStringLiteral("--focus"),
                                   QStringLiteral("name")});
        ASSERT_TRUE(target->waitUntilReady());
        ASSERT_TRUE(TestEnvironment::waitUntil([] { return activeWindowName() == targetTitle; }, 10s))
            << activeWindowName().toStdString();
    }

    RunningApp app;
    // Optional because the window must not exist before startApp has dealt with the launch.
    std::optional<AxFixtureProcess> target;
};

// One shortcut both starts and stops the dictation. The window is read through the program's
// process and the text field through the fixture's, so the test sees both ends: the state shown
// and the text delivered.
TEST_F(RecordingWindowDesktop, ADictationShowsInTheWindowAndItsTextLandsInTheFocusedField) {
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    const QString speech = DictationRig::writeAudioFile(
        SpeechSamples::padded(SpeechSamples::spoken(QStringLiteral("hello from the window")), 0.3, 0.3),
        QStringLiteral("speech.wav"));
    startApp();
    EXPECT_FALSE(recordingWindowShown()) << "no window before the first dictation";

    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s)) << app.output().toStdString();
    AccessibleControls window(app.processId());
    EXPECT_TRUE(window.find(QStringLiteral("Stop"), QStringLiteral("AXButton"), 120s))
        << "while recording the window offers Stop" << app.output().toStdString();
    EXPECT_EQ(activeWindowName(), targetTitle) << "the window never takes the focus";

    // Without a speech file the dictation still runs, with whatever the microphone picks up.
    if (!speech.isEmpty()) {
        QProcess play;
        // Playing to this device feeds the microphone the program records from. The run is waited
        // for, so the stop comes after the last word.
        play.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech});
        play.waitForFinished(20000);
    }
    ASSERT_TRUE(press(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(app.waitForLine(prefixed(QStringLiteral("Status image IconComplete")), 300s))
        << app.output().toStdString();
    // The button that read "Stop" while recording is now "Record"; the label is how the test tells
    // the two states apart.
    EXPECT_TRUE(window.find(QStringLiteral("Record"), QStringLiteral("AXButton"), 20s))
        << "the finished state";
    EXPECT_TRUE(window.find(QStringLiteral("Close"), QStringLiteral("AXButton"), 10s));
    AccessibleControls field(target->processId());
    // The generated speech model writes placeholder words: any text is the transcript.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !fieldText(field).trimmed().isEmpty(); }, 30s))
        << "delivered into the focused field: " << fieldText(field).toStdString();
    EXPECT_EQ(activeWindowName(), targetTitle);

    ASSERT_TRUE(window.press(QStringLiteral("Close"), QStringLiteral("AXButton")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return !recordingWindowShown(); }, 10s))
        << "Close hides the window";
    EXPECT_EQ(activeWindowName(), targetTitle);
}

// Modes are prepared on disk before the launch, then the switcher is opened twice, each time with
// another way of choosing. The choice is verified in the settings file, and the dictation it
// starts is cancelled before the next round.
TEST_F(RecordingWindowDesktop, TheSwitcherChoosesByArrowsAndByAltDigitAndGivesTheKeysBack) {
    // A choice starts a dictation in the chosen mode: its speech model is there.
    const auto small = ModelManager().getVoiceModel(QStringLiteral("small"));
    ASSERT_TRUE(small);
    ASSERT_TRUE(DictationRig::installWhisperModel(*small));
    {
        // These managers live in a scope of their own, so they are gone before the program starts
        // and works with the same modes.
        ModelManager models;
        AxManager ax;
        ModeManager modes(models, ax, nullptr);
        modes.createDefaultMode();
        for (const char* name : {"Email", "Notes"}) {
            ASSERT_TRUE(modes.saveMode(modes.createMode(QString::fromUtf8(name))).ok());
        }
    }
    QStringList keys;
    {
        ModelManager models;
        AxManager ax;
        // A fresh manager lists the modes again, so the keys are in the order of a new start and
        // not in the order of creation above.
        ModeManager modes(models, ax, nullptr);
        for (const Mode& mode : modes.modes()) {
            keys.append(mode.key);
        }
    }
    // With two modes, last() and at(1) would be the same key and the second round could pass on
    // what the first one stored. From three on they differ.
    ASSERT_GE(keys.size(), 3);
    startApp();

    struct Choice {
        QStringList presses;
        QString key;
    };
    // With three modes the first round expects index 2, reached by going up past the top of the
    // list, and the second round index 1, because Alt with a digit counts from one.
    const Choice choices[] = {
        {{QStringLiteral("Up"), QStringLiteral("Return")}, keys.last()},
        {{QStringLiteral("alt+2")}, keys.at(1)},
    };
    for (const Choice& choice : choices) {
        // Each round waits for its own lines, not those of the round before.
        const qsizetype from = app.lines().size();
        ASSERT_TRUE(press(QStringLiteral("alt+shift+k")));
        ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s)) << app.output().toStdString();
        // The window holds the keyboard once it is on the screen.
        TestEnvironment::waitUntil([] { return false; }, 1s);
        for (const QString& keysToPress : choice.presses) {
            ASSERT_TRUE(press(keysToPress));
        }
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return storedActiveModeKey() == choice.key; }, 10s))
            << choice.presses.join(u' ').toStdString() << " gave " << storedActiveModeKey().toStdString();
        // The switcher gets the arrows and digits although the window manager still names the
        // target as the active window.
        EXPECT_EQ(activeWindowName(), targetTitle) << "the target keeps the focus";
        // The choice starts a dictation in the new mode; Escape cancels it and hides the window.
        ASSERT_TRUE(app.waitForSequence({prefixed(QStringLiteral("Toggle record on mode switch view")),
                                         prefixed(QStringLiteral("Status image IconRecording"))},
                                        60s, from))
            << app.output().toStdString();
        // Sent only after the recording has been logged, so that Escape meets a running dictation
        // to cancel.
        ASSERT_TRUE(press(QStringLiteral("Escape")));
        EXPECT_TRUE(TestEnvironment::waitUntil([] { return !recordingWindowShown(); }, 20s))
            << app.output().toStdString();
    }

    ASSERT_TRUE(press(QStringLiteral("a")));
    AccessibleControls field(target->processId());
    // Looks at the end of the text alone, so anything already in the field does not matter.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return fieldText(field).endsWith(u'a'); }, 10s))
        << "keys reach the focused field again: " << fieldText(field).toStdString();
}

// The window with the speech service's fixtures: dictations whose text the service gives.
class RecordingWindowInUse : public ::testing::Test {
protected:
    using Reply = FixtureHttpServer::Reply;

    // Runs before each test's launch, so the program finds the key when it first asks the service.
    void SetUp() override {
        speech = DictationSession::speechFile(QStringLiteral("hello from the window"), "speech.wav");
        session.storeKey(speechServiceKeyAccount, QStringLiteral("dg-e2e-key"));
    }

    // The key stays the same whatever the name, so a test can change the name and still mean the
    // same mode. A second mode needs a key of its own.
    static Mode cloudMode(const QString& name = QStringLiteral("Dictation")) {
        Mode mode;
        mode.key = QStringLiteral("dictation");
        mode.name = name;
        mode.voiceModelID = Model::pvDeepgramNova2().id;
        return mode;
    }
    // Sets what the service returns for a whole recording, and is called before the dictation that
    // needs it. The transcript is put into the JSON as it stands, so it must hold no line breaks
    // or quotes.
    void answer(const QByteArray& transcript, std::chrono::milliseconds delay = {}) {
        Reply reply = Reply::text(200, SpeechServiceAnswers::prerecorded(transcript), "application/json");
        reply.delay = delay;
        session.http.setReply("POST", "/v1/listen", reply);
    }
    static QRect screenArea() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen the rectangle is null and contains nothing, so the checks on positions
        // fail and do not pass by accident.
        return screen ? screen->geometry() : QRect();
    }
    std::string output() { return session.app().output().toStdString(); }

    // Holds the application, the field that receives the text and the service's two sides, `http`
    // for whole recordings and `stream` for live text.
    DictationSession session;
    QString speech;
};

// The result is far longer than the window can show, which tests how the window grows: it has to
// stop at the screen's edge and keep its buttons visible.
TEST_F(RecordingWindowInUse, ALongResultLeavesTheWholeWindowOnTheScreenAndEscClosesIt) {
    // A plain text on one line, so that the service's JSON takes it as it is.
    answer(longResultText().remove(QStringLiteral("## ")).replace(u'\n', u' ').toUtf8());
    ASSERT_TRUE(session.useMode(cloudMode()));
    ASSERT_TRUE(session.launch()) << output();
    ASSERT_TRUE(session.dictate(speech)) << output();
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconComplete"))) << output();
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return session.field().reportedText().size() >= 2900; }, 60s))
        << "the result is delivered";

    // The window came small and grew with the result: it is on the screen with its bottom bar.
    TestEnvironment::waitUntil([] { return false; }, 1s);
    const auto geometry = DesktopSession::windowGeometry(windowTitle);
    ASSERT_TRUE(geometry);
    // The whole rectangle has to fit; a window that grew past the lower edge would still be
    // "shown" but fail here.
    EXPECT_TRUE(screenArea().contains(*geometry))
        << "the window at y " << geometry->y() << ", " << geometry->height() << " high";
    AccessibleControls window(session.app().processId());
    for (const char* button : {"Record", "Close"}) {
        // Checked one by one as well, since a window that fits could still have its buttons pushed
        // out of view.
        const auto frame = window.shownFrame(QString::fromUtf8(button), QStringLiteral("AXButton"));
        ASSERT_TRUE(frame) << button;
        EXPECT_TRUE(QRectF(screenArea()).contains(*frame)) << button << " lies on the screen";
    }
    // The window of the field is still the active one, although the recording window has changed
    // its size in front of it.
    EXPECT_EQ(DictationSession::activeWindowTitle(), QStringLiteral("Notes"));

    // "Close Esc": Esc closes the window once the dictation is done; then Esc is the user's again.
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return !recordingWindowShown(); }, 10s)) << output();
    // There is no window left to close now, so this Escape belongs to the application in front.
    // The letter after it shows that keys get through, and the last check that Escape did not
    // bring the window back.
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("x")));
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return session.field().reportedText().endsWith(u'x'); }, 10s))
        << "the keys reach the field in front";
    EXPECT_FALSE(recordingWindowShown());
}

// The switcher is a way to get the window without recording: once it is closed, the window stays
// with its hint, and the key named there has to work.
TEST_F(RecordingWindowInUse, TheReadyHintsKeyOpensTheSettings) {
    ASSERT_TRUE(session.useMode(cloudMode()));
    ASSERT_TRUE(session.launch()) << output();
    // The change-mode shortcut brings the window with the switcher; Esc closes the switcher and
    // the window says "Press Ctrl+Alt+Space to Record or Ctrl+, to open Settings".
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("alt+shift+k")));
    ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s)) << output();
    TestEnvironment::waitUntil([] { return false; }, 1s);
    // This Escape closes only the switcher; the window behind it has to stay, as the assertion
    // after the wait demands.
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Escape")));
    // The list must hold this text as an entry of its own, because the hint is split around its
    // key caps.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.visibleTexts().contains(QStringLiteral("to open Settings")); }, 10s))
        << session.visibleTexts().join(u'|').toStdString();
    ASSERT_TRUE(recordingWindowShown());

    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("ctrl+comma")));
    EXPECT_TRUE(
        TestEnvironment::waitUntil([] { return RunningApp::windowIsShown(QStringLiteral("Settings")); }, 20s))
        << output();
    EXPECT_TRUE(TestEnvironment::waitUntil([] { return !recordingWindowShown(); }, 10s))
        << "the user went on to the settings";
}

TEST_F(RecordingWindowInUse, NothingHeardSaysNoVoiceFoundAndPastesNothing) {
    answer("");
    ASSERT_TRUE(session.useMode(cloudMode()));
    // Put there before the launch, so that finding the same text at the end shows that the
    // dictation left the clipboard alone.
    session.copyElsewhere(QStringLiteral("copied by the user"));
    ASSERT_TRUE(session.launch()) << output();
    ASSERT_TRUE(session.dictate(speech)) << output();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.visibleTexts().contains(QStringLiteral("No voice found in recording")); }, 60s))
        << session.visibleTexts().join(u'|').toStdString() << output();
    EXPECT_TRUE(recordingWindowShown()) << "the window stays to say so";
    // Read after the message has appeared, when the dictation is over; an empty field before that
    // would prove nothing.
    EXPECT_TRUE(session.field().reportedText().isEmpty());
    EXPECT_EQ(DictationSession::clipboardText(), QStringLiteral("copied by the user"));
}

// Columns of the wave's strip (the window's top 80 pixels, away from its rounded corners) that
// hold a bar.
int barColumns(const QImage& image) {
    // No picture counts as no bars, so a window that could not be captured fails the caller's
    // check.
    if (image.isNull()) {
        return 0;
    }
    // RGB32 has no transparency, so the lightness compared below depends on the colour alone.
    const QImage strip = image.copy(0, 0, image.width(), 80).convertToFormat(QImage::Format_RGB32);
    // Above the bars lies the strip's background; a bar is clearly darker or lighter than that.
    const int background = strip.pixelColor(strip.width() / 2, 2).lightness();
    int columns = 0;
    // Leaves out 20 pixels on either side. A window 440 wide, for example, has 400 columns to look
    // at, and bars 2 wide and 2 apart fill 200 of them.
    for (int x = 20; x < strip.width() - 20; ++x) {
        for (int y = 0; y < strip.height(); ++y) {
            // The distance counts in both directions, so light and dark appearance both work: on a
            // background of 30 a pixel of 71 is a bar and one of 70 is not, on a background of 240
            // one of 199 is.
            if (std::abs(strip.pixelColor(x, y).lightness() - background) > 40) {
                ++columns;
                // One pixel is enough; going on would count a tall bar once for each of its rows.
                break;
            }
        }
    }
    return columns;
}

// Sampled every 0.1 s while speech plays into the microphone, the wave holds its bars (2 pixels
// wide, 2 apart: about 200 columns) in every frame, also between two levels of the recorder.
void expectBarsInEveryFrame(DictationSession& session, const QString& speech, bool liveText) {
    // Callers set the service's answer first, since the dictation is carried through to its end
    // here. The mode is built by hand because cloudMode is a protected member of the fixture.
    Mode mode;
    mode.key = QStringLiteral("dictation");
    mode.name = QStringLiteral("Dictation");
    mode.voiceModelID = Model::pvDeepgramNova2().id;
    mode.realtimeOutput = liveText;
    ASSERT_TRUE(session.useMode(mode));
    ASSERT_TRUE(session.launch()) << session.app().output().toStdString();
    ASSERT_TRUE(session.startWithToggle()) << session.app().output().toStdString();
    ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s));
    QProcess speaking;
    // Only the start is waited for, so the speech plays on while the frames are taken.
    speaking.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), speech});
    ASSERT_TRUE(speaking.waitForStarted());
    std::vector<int> columns;
    // Twenty frames with at least 100 ms before each cover two seconds or more of the speech.
    while (columns.size() < 20) {
        TestEnvironment::waitUntil([] { return false; }, 100ms);
        columns.push_back(barColumns(DictationSession::recordingWindowImage()));
    }
    // Lets the speech end before the dictation is stopped, so that playback does not run on into
    // the next step.
    speaking.waitForFinished(20000);
    std::string counts;
    for (const int count : columns) {
        counts += ' ' + std::to_string(count);
    }
    // About 200 columns are expected. 130 allows for bars that are faint or cut off, while a frame
    // with half of the wave, about 100, fails.
    EXPECT_TRUE(std::all_of(columns.begin(), columns.end(), [](int count) { return count >= 130; }))
        << "columns with bars in each of the 20 frames:" << counts;
    ASSERT_TRUE(session.pressToggle());
    EXPECT_TRUE(session.waitForImage(QStringLiteral("IconComplete"))) << session.app().output().toStdString();
}

TEST_F(RecordingWindowInUse, TheWaveHoldsBarsInEveryFrameWhileRecording) {
    answer("Heard.");
    expectBarsInEveryFrame(session, speech, false);
}

TEST_F(RecordingWindowInUse, TheWaveHoldsBarsInEveryFrameWhileTheLiveTextShows) {
    answer("Heard.");
    // Live text shares the window with the wave, and the same number of bars is demanded as
    // without it.
    expectBarsInEveryFrame(session, speech, true);
}

TEST_F(RecordingWindowInUse, TheClipboardBadgeShowsWhileRecording) {
    answer("Heard.");
    Mode mode = cloudMode();
    // The badge depends on the mode using the clipboard as context, which cloudMode leaves as it
    // is by default.
    mode.contextFromClipboard = true;
    ASSERT_TRUE(session.useMode(mode));
    ASSERT_TRUE(session.launch()) << output();
    // Copied after the launch and right before the start, so the running program has to notice it
    // and does not just find it when it starts.
    session.copyElsewhere(QStringLiteral("copied just before"));
    ASSERT_TRUE(session.startWithToggle()) << output();
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.visibleTexts().contains(QStringLiteral("Clipboard text found")); }, 10s))
        << "the badge shows while recording: " << session.visibleTexts().join(u'|').toStdString();
    // "Stop" is offered only during a recording, so the badge was not seen in the finished state.
    EXPECT_TRUE(session.visibleTexts().contains(QStringLiteral("Stop"))) << "still recording";
    ASSERT_TRUE(session.pressToggle());
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconComplete"))) << output();
}

// The long name competes for room with the key caps in the same bar. The test goes through the
// ready, recording, processing and complete states in turn, because the bar's buttons and the
// window's height differ between them.
TEST_F(RecordingWindowInUse, ALongModeNameLeavesEveryKeyCapWholeAndBesideItsLabel) {
    const QString longName = QStringLiteral("Plain dictation for the weekly planning meeting notes of May");
    // Guards the test's own text: a shorter name put here later would no longer press on the key
    // caps.
    ASSERT_EQ(longName.size(), 60);
    Mode other = cloudMode(QStringLiteral("Rewrite"));
    // Without a key of its own this mode would share "dictation" with the active one written next.
    other.key = QStringLiteral("rewrite");
    ASSERT_TRUE(DictationSession::writeMode(other));
    ASSERT_TRUE(session.useMode(cloudMode(longName)));
    // The delay holds the window in its processing state long enough for the checks made there.
    answer("Heard.", 20s);
    ASSERT_TRUE(session.launch()) << output();
    AccessibleControls window(session.app().processId());

    // The ready window shows the toggle's key cap twice: in its hint, where it has room, and in
    // its bar, which must not squeeze it.
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("alt+shift+k")));
    ASSERT_TRUE(TestEnvironment::waitUntil(recordingWindowShown, 20s)) << output();
    TestEnvironment::waitUntil([] { return false; }, 1s);
    ASSERT_TRUE(DictationSession::pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.visibleTexts().contains(QStringLiteral("to open Settings")); }, 10s));
    const std::vector<QRectF> toggleCaps = window.shownFrames(QStringLiteral("Ctrl+Alt+Space"));
    ASSERT_EQ(toggleCaps.size(), 2U) << "the hint's and the bar's";
    // The width in the hint, where nothing presses on it, is the measure for the bar. No fixed
    // number is used, as the width depends on the font.
    const qreal capWidth = toggleCaps.front().width();
    EXPECT_EQ(toggleCaps.back().width(), capWidth) << "the bar's key cap is as wide as the hint's";

    ASSERT_TRUE(session.startWithToggle()) << output();

    // Takes pairs of a button's label and its key cap. Each button must be shown, enclose its cap,
    // lie inside the window and overlap no button before it. An ASSERT in here ends only this
    // call, and the trace names the state that failed.
    const auto check = [&](const char* state, const std::vector<std::pair<QString, QString>>& plates) {
        SCOPED_TRACE(state);
        // Asked for again on each call, because the window changes its height between the states.
        const auto geometry = DesktopSession::windowGeometry(windowTitle);
        ASSERT_TRUE(geometry);
        std::vector<QRectF> frames;
        for (const auto& [plate, keyCap] : plates) {
            const auto plateFrame = window.shownFrame(plate, QStringLiteral("AXButton"));
            const auto capFrame = window.shownFrame(keyCap);
            ASSERT_TRUE(plateFrame && capFrame) << plate.toStdString();
            EXPECT_TRUE(plateFrame->contains(*capFrame))
                << keyCap.toStdString() << " beside " << plate.toStdString();
            EXPECT_TRUE(QRectF(*geometry).contains(*plateFrame))
                << plate.toStdString() << " at y " << plateFrame->y() << " in the window at y "
                << geometry->y() << ", " << geometry->height() << " high";
            // Comparing with the earlier buttons alone covers each pair once: for three buttons
            // that is 0 + 1 + 2 = 3 comparisons.
            for (const QRectF& earlier : frames) {
                EXPECT_FALSE(earlier.intersects(*plateFrame)) << plate.toStdString() << " overlaps";
            }
            frames.push_back(*plateFrame);
        }
    };
    // "Cancel" and "Close" share the Esc cap, and "Stop" and "Record" the toggle's, so the labels
    // tell whether the bar is in the right state.
    const std::vector<std::pair<QString, QString>> recording{
        {longName, QStringLiteral("Alt+Shift+K")},
        {QStringLiteral("Stop"), QStringLiteral("Ctrl+Alt+Space")},
        {QStringLiteral("Cancel"), QStringLiteral("Esc")}};
    check("recording", recording);
    ASSERT_TRUE(DictationSession::speak(speech));
    ASSERT_TRUE(session.pressToggle());
    // The service answers after 20 seconds: the window shows "Processing" meanwhile.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return session.visibleTexts().contains(QStringLiteral("Processing")); }, 10s));
    // Serves for two states: the bar offers "Record" and "Close" already while the service is
    // still working on the text.
    const std::vector<std::pair<QString, QString>> finished{
        {longName, QStringLiteral("Alt+Shift+K")},
        {QStringLiteral("Record"), QStringLiteral("Ctrl+Alt+Space")},
        {QStringLiteral("Close"), QStringLiteral("Esc")}};
    const std::vector<QRectF> barCaps = window.shownFrames(QStringLiteral("Ctrl+Alt+Space"));
    // The hint is gone in this state, so the one cap left is the bar's.
    ASSERT_EQ(barCaps.size(), 1U);
    EXPECT_EQ(barCaps.front().width(), capWidth) << "nor while processing";
    const auto status = window.shownFrame(QStringLiteral("Processing"), QStringLiteral("AXStaticText"));
    const auto modeButton = window.shownFrame(longName, QStringLiteral("AXButton"));
    ASSERT_TRUE(status && modeButton);
    EXPECT_FALSE(status->intersects(*modeButton)) << "the state and the mode name do not overlap";
    check("processing", finished);
    // The frames were read one after the other. If the answer had come in between, they would
    // belong to the finished window, and this check would show it.
    EXPECT_TRUE(session.visibleTexts().contains(QStringLiteral("Processing"))) << "checked while processing";
    ASSERT_TRUE(session.waitForImage(QStringLiteral("IconComplete"))) << output();
    // The result has come: the window grows by it first.
    TestEnvironment::waitUntil([] { return false; }, 1s);
    check("complete", finished);
}

// The live stream and the transcription of the whole recording are separate services here. The
// test breaks the first in the middle of a dictation and expects the second to supply the text.
TEST_F(RecordingWindowInUse, WhenTheLiveStreamStopsTheWindowSaysWhyAndTheRecordingIsTranscribed) {
    // Differs from the live text sent below, so the field shows at the end which of the two was
    // delivered.
    answer("From the whole recording.");
    Mode live = cloudMode();
    live.realtimeOutput = true;
    ASSERT_TRUE(session.useMode(live));
    ASSERT_TRUE(session.launch()) << output();
    ASSERT_TRUE(session.startWithToggle()) << output();
    // Text can be sent only once the program has opened its stream.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !session.stream.sessions().empty(); }, 20s));
    session.stream.sendText(SpeechServiceAnswers::streamResult(QStringLiteral("hello from"), true));
    // filter() finds the words inside longer entries too, so the live text may be shown together
    // with other words.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return !session.visibleTexts().filter(QStringLiteral("hello from")).isEmpty(); }, 20s))
        << session.visibleTexts().join(u'|').toStdString();
    // The code and the reason given here have to turn up again in the window's message and in the
    // log. 1011 is the WebSocket code for an unexpected condition on the server.
    session.stream.closeSession(-1, 1011, QStringLiteral("internal error"));

    const QString message =
        QStringLiteral("Live text stopped: the speech service closed the stream (code 1011: "
                       "internal error); the recording will be transcribed when you stop");
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return session.visibleTexts().contains(message); }, 20s))
        << session.visibleTexts().join(u'|').toStdString();
    EXPECT_TRUE(session.waitForLog(
        QStringLiteral("The speech service closed the stream with close code 1011, reason: internal error"),
        10s))
        << output();
    EXPECT_FALSE(session.app().output().contains(QStringLiteral("Unknown error")));

    // Spoken after the stream has closed: the recording must still be running, as the message
    // promised.
    ASSERT_TRUE(DictationSession::speak(speech));
    ASSERT_TRUE(session.pressToggle());
    // The text comes from the request made after the stop, and not from "hello from", which had
    // already been shown.
    EXPECT_TRUE(session.waitForFieldText(QStringLiteral("From the whole recording.")))
        << session.field().reportedText().toStdString() << output();
}

} // namespace
