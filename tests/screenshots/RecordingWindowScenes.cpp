// The recording window: the ready hint, loading, recording with streamed and with on-device live
// text, processing with its progress, the Markdown result, no voice found, the mode switcher, the
// cancel confirmation, the context badge, and a disk that is full while recording and after;
// then the hostile cases: a result of 3,000
// characters on the session's screen and on a 1024x768 one, a mode name of 60 characters in every
// state, 30 modes, nested lists, and live text that stopped.

#include "App/AppDelegate.h"
#include "App/ApplicationState.h"
#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Core/AppEvents.h"
#include "Modes/ModeManager.h"
#include "ScreenshotScenes.h"
#include "Views/Recording/ClipboardIndicator.h"
#include "Views/Recording/RecordingWindow.h"
#include "support/LongTexts.h"
#include "support/TestEnvironment.h"

#include <QEnterEvent>
#include <QTest>
#include <optional>

namespace {

// Pictures the recording window in its states and with contents that strain it. A scene first
// shapes the modes, the application state or the reported disk problem, then calls window(), which
// sets the dictation state, opens the window and applies the texts. Progress and pointer events
// follow, as they need the open window. The scenes share the delegate's dictation state with the
// window, so whatever is set there can show without a real recording. Event passes between the
// steps keep queued updates from being left out of the picture.
void settle() {
    for (int i = 0; i < 5; ++i) {
        TestEnvironment::processEvents();
    }
}

void changeActiveMode(ScreenshotContext& context, const std::function<void(Mode&)>& change) {
    ModeManager& modes = context.rig().delegate->modeManager();
    // A copy is changed, saved and then made active again by its key, so the change must leave the
    // key alone. Without the last step the active mode could still be the old value.
    Mode mode = modes.activeMode();
    change(mode);
    (void)modes.saveMode(mode);
    modes.setActiveMode(mode.key, true);
}

// The active mode shows live text streamed from the cloud service.
void useStreamedLiveText(ScreenshotContext& context) {
    changeActiveMode(context, [](Mode& mode) {
        // Both fields count: with realtimeOutput alone, as in the chunks scene, the mode keeps its
        // voice model and the live text comes in on-device pieces.
        mode.realtimeOutput = true;
        mode.voiceModelID = QStringLiteral("pv-deepgram-nova-2");
    });
}

// A 1024x768 screen below a panel 24 high.
const QRect smallScreen(0, 24, 1024, 744);

ScreenshotShot window(ScreenshotContext& context, RecordingState state, bool showChangeMode = false,
                      const std::function<void(WhisperState&)>& texts = {},
                      const std::optional<QRect>& area = std::nullopt) {
    AppDelegate& delegate = *context.rig().delegate;
    WhisperState& whisper = *delegate.whisperState();
    // The state is set before the window exists, so the window opens in it instead of changing to
    // it on screen.
    whisper.updateState(state);
    settle();
    // Gets the same whisper that the texts callback receives, which is how later texts reach the
    // window.
    auto recording = std::make_unique<RecordingWindow>(RecordingViewContext{
        delegate.recorder(), whisper, delegate.keyboardManager(), delegate.modeManager(),
        delegate.applicationState(), delegate.axManager(), [] {}, [] {}, showChangeMode, context.desktop()});
    // A given area stands for the usable part of a screen: smallScreen starts at 24 and is 744
    // high, which ends at 768. Otherwise present() finds the place itself.
    if (area) {
        recording->presentIn(*area);
    } else {
        recording->present();
    }
    settle();
    // The texts come once the window is up, as they do in a dictation.
    if (texts) {
        texts(whisper);
        settle();
    }
    return {std::move(recording)};
}

// Two modes, the active one named with 60 characters.
void useLongModeName(ScreenshotContext& context) {
    ModeManager& modes = context.rig().delegate->modeManager();
    (void)modes.saveMode(modes.createMode(QStringLiteral("Rewrite")));
    changeActiveMode(context, [](Mode& mode) {
        // Exactly 60 characters; a new text has to keep that length for the scenes to test the
        // same limit.
        mode.name = QStringLiteral("Plain dictation for the weekly planning meeting notes of May");
    });
}

const ScreenshotScenes::Registration ready{
    "recording-ready", [](ScreenshotContext& context) { return window(context, RecordingState::ready); }};

const ScreenshotScenes::Registration loading{"recording-loading", [](ScreenshotContext& context) {
                                                 return window(context, RecordingState::initializing);
                                             }};

const ScreenshotScenes::Registration streamed{
    "recording-live-streamed", [](ScreenshotContext& context) {
        useStreamedLiveText(context);
        return window(context, RecordingState::recording, false, [](WhisperState& whisper) {
            // Two separate texts are set: the sentence so far as the result, and the words that
            // follow it as the preresult.
            whisper.setResultText(
                QStringLiteral("Let's meet on **Tuesday** at ten to go through the budget."));
            whisper.setPreresult(QStringLiteral("and bring the latest"), {});
            settle();
        });
    }};

const ScreenshotScenes::Registration chunks{
    "recording-live-chunks", [](ScreenshotContext& context) {
        changeActiveMode(context, [](Mode& mode) { mode.realtimeOutput = true; });
        return window(context, RecordingState::recording, false, [](WhisperState& whisper) {
            whisper.setRealtimeText(
                {QStringLiteral("First, thanks everyone for joining the call today."),
                 QStringLiteral("We have three topics on the agenda, the first being the release.")});
        });
    }};

const ScreenshotScenes::Registration processing{
    "recording-processing", [](ScreenshotContext& context) {
        ScreenshotShot shot = window(context, RecordingState::processing);
        // Posted after the window is open, so that it is there to hear it. The value is wrapped as
        // a qint32 to fix the type stored in the QVariant.
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant(qint32(40)));
        // qWait keeps the event loop running, so changes the bar makes over time can play for 1.5
        // seconds before the picture.
        QTest::qWait(1500);
        settle();
        return shot;
    }};

const ScreenshotScenes::Registration result{
    "recording-result", [](ScreenshotContext& context) {
        return window(context, RecordingState::complete, false, [](WhisperState& whisper) {
            // One text covers many Markdown forms: a heading, bold, struck and italic words, a
            // list, a table, a quote, code, an HTML tag and a link, so a change in rendering shows
            // up in one picture.
            whisper.setResultText(QStringLiteral(
                "## Meeting notes\n\nThe release moves to **Friday**; ~~Thursday~~ is too early.\n\n"
                "- Anna checks the *installer*\n- Marco writes the notes\n\n"
                "| Task | Owner |\n|---|---|\n| Installer | Anna |\n| Notes | Marco |\n\n"
                "> Ship it when it is ready.\n\nRun `make check` first, see <b>this</b> "
                "[the plan](https://example.org/plan)."));
            settle();
        });
    }};

const ScreenshotScenes::Registration noVoice{"recording-no-voice", [](ScreenshotContext& context) {
                                                 // The same state as the result scene but without
                                                 // texts: complete with no result set is what shows
                                                 // as no voice found.
                                                 return window(context, RecordingState::complete);
                                             }};

const ScreenshotScenes::Registration switcher{
    "recording-mode-switcher", [](ScreenshotContext& context) {
        ModeManager& modes = context.rig().delegate->modeManager();
        // The modes are saved before the window is built, and the final true opens it with the
        // mode switcher showing.
        for (const char* name : {"Email", "Meeting notes", "Slack message"}) {
            (void)modes.saveMode(modes.createMode(QString::fromUtf8(name)));
        }
        return window(context, RecordingState::ready, true);
    }};

const ScreenshotScenes::Registration confirmation{
    "recording-cancel-confirmation", [](ScreenshotContext& context) {
        // The display state is apart from the recording state: the confirmation is put up while
        // the dictation still counts as recording, and both are set before the window opens.
        context.rig().delegate->applicationState().setDisplayState(
            ApplicationState::DisplayState::cancelRecording);
        return window(context, RecordingState::recording);
    }};

const ScreenshotScenes::Registration badge{
    "recording-context-badge", [](ScreenshotContext& context) {
        // The scene provides both halves: a mode that takes context from the clipboard, and
        // content for it to take.
        changeActiveMode(context, [](Mode& mode) { mode.contextFromClipboard = true; });
        context.rig().delegate->applicationState().setActiveClipboardContent(QStringLiteral("copied text"));
        ScreenshotShot shot = window(context, RecordingState::processing);
        auto* indicator = shot.window->findChild<ClipboardIndicator*>();
        // The event goes straight to the badge, so the real pointer plays no part. The wait that
        // follows ends once the words are fully opaque and still, or after 5 seconds; its outcome
        // is dropped, so a picture is taken either way.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(indicator, &enter);
        // The words fade in after a pause; the picture shows them once they are in.
        (void)QTest::qWaitFor(
            [indicator] { return indicator->wordsOpacity() == 1 && !indicator->isAnimating(); }, 5000);
        settle();
        return shot;
    }};

// The recorder's writer tells the dictation state that output.wav cannot be written.
void fillTheDisk(ScreenshotContext& context) {
    // Emitting the recorder's own signal replays the report without a full disk. The settle
    // delivers it if the connection is queued.
    Q_EMIT context.rig().delegate->recorder().audioWriteProblemChanged(
        QStringLiteral("No space left on device"));
    settle();
}

const ScreenshotScenes::Registration diskFullWhileRecording{
    "recording-disk-full", [](ScreenshotContext& context) {
        changeActiveMode(context, [](Mode& mode) {
            mode.realtimeOutput = true;
            mode.voiceModelID = QStringLiteral("pv-deepgram-nova-2");
        });
        // Reported before window() sets the recording state, so the picture also depends on the
        // problem outlasting that change of state.
        fillTheDisk(context);
        return window(context, RecordingState::recording, false, [](WhisperState& whisper) {
            whisper.setResultText(
                QStringLiteral("Let's meet on **Tuesday** at ten to go through the budget."));
            settle();
        });
    }};

const ScreenshotScenes::Registration diskFullResult{
    "recording-disk-full-result", [](ScreenshotContext& context) {
        fillTheDisk(context);
        return window(context, RecordingState::complete, false, [](WhisperState& whisper) {
            whisper.setResultText(QStringLiteral("The release moves to **Friday**."));
            settle();
        });
    }};

const ScreenshotScenes::Registration longResult1280{
    "recording-long-result", [](ScreenshotContext& context) {
        // No area is given, so present() chooses the place; the next scene puts the same text on
        // the smaller screen.
        return window(context, RecordingState::complete, false,
                      [](WhisperState& whisper) { whisper.setResultText(longResultText()); });
    }};

const ScreenshotScenes::Registration longResult1024{
    "recording-long-result-1024x768", [](ScreenshotContext& context) {
        return window(
            context, RecordingState::complete, false,
            [](WhisperState& whisper) { whisper.setResultText(longResultText()); }, smallScreen);
    }};

const ScreenshotScenes::Registration longRewrite1024{
    "recording-long-rewrite-1024x768", [](ScreenshotContext& context) {
        // Same text and area as the scene above, in the printing state, so that differences
        // between the two come from the state alone.
        return window(
            context, RecordingState::printing, false,
            [](WhisperState& whisper) { whisper.setResultText(longResultText()); }, smallScreen);
    }};

const ScreenshotScenes::Registration longStreamed1024{
    "recording-long-live-text-stopped-1024x768", [](ScreenshotContext& context) {
        useStreamedLiveText(context);
        return window(
            context, RecordingState::recording, false,
            [](WhisperState& whisper) {
                whisper.setResultText(longResultText());
                whisper.setLiveTextStopReason(
                    QStringLiteral("the speech service closed the stream (code 1011: internal error)"));
            },
            smallScreen);
    }};

const ScreenshotScenes::Registration liveStopped{
    "recording-live-text-stopped", [](ScreenshotContext& context) {
        useStreamedLiveText(context);
        return window(context, RecordingState::recording, false, [](WhisperState& whisper) {
            whisper.setResultText(QStringLiteral("Let's meet on Tuesday at ten."));
            // The state remains recording: the live text has ended, not the dictation.
            whisper.setLiveTextStopReason(QStringLiteral("the speech service closed the stream (code 1000)"));
        });
    }};

const ScreenshotScenes::Registration nestedLists{
    "recording-nested-lists", [](ScreenshotContext& context) {
        return window(context, RecordingState::complete, false, [](WhisperState& whisper) {
            // Indentation makes the levels: two spaces put Installer under Release, four put Build
            // under Installer, and three put detail under First, whose marker takes three columns
            // with its space.
            whisper.setResultText(
                QStringLiteral("Agenda:\n\n- Release\n  - Installer\n    1. Build\n    2. Sign\n"
                               "  - Notes\n- Budget\n\n1. First\n   - detail\n2. Second"));
        });
    }};

// The 60-character mode name in each state of the bar.
ScreenshotShot longModeName(ScreenshotContext& context, RecordingState state,
                            const std::function<void(WhisperState&)>& texts = {}) {
    useLongModeName(context);
    return window(context, state, false, texts);
}

const ScreenshotScenes::Registration longNameReady{
    "recording-long-mode-name-ready",
    [](ScreenshotContext& context) { return longModeName(context, RecordingState::ready); }};

const ScreenshotScenes::Registration longNameRecording{
    "recording-long-mode-name-recording",
    [](ScreenshotContext& context) { return longModeName(context, RecordingState::recording); }};

const ScreenshotScenes::Registration longNameProcessing{
    "recording-long-mode-name-processing", [](ScreenshotContext& context) {
        ScreenshotShot shot = longModeName(context, RecordingState::processing);
        // The progress is 100 where the other processing scenes send 40, so the longest name meets
        // a three-digit value.
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant(qint32(100)));
        QTest::qWait(1500);
        settle();
        return shot;
    }};

const ScreenshotScenes::Registration longNamePrinting{
    "recording-long-mode-name-printing", [](ScreenshotContext& context) {
        return longModeName(context, RecordingState::printing, [](WhisperState& whisper) {
            // The text breaks off in mid-sentence, as a result still being written does; the
            // complete scene below has the whole sentence.
            whisper.setResultText(QStringLiteral("Dear Ana, thank"));
        });
    }};

const ScreenshotScenes::Registration longNameComplete{
    "recording-long-mode-name-complete", [](ScreenshotContext& context) {
        return longModeName(context, RecordingState::complete, [](WhisperState& whisper) {
            whisper.setResultText(QStringLiteral("Dear Ana, thank you."));
        });
    }};

const ScreenshotScenes::Registration thirtyModes{
    "recording-mode-switcher-30-modes", [](ScreenshotContext& context) {
        ModeManager& modes = context.rig().delegate->modeManager();
        // Counts from 1 to 29 and adds that many modes to those already there. The seventh has the
        // 60-character name, so one long entry stands among short ones.
        for (int index = 1; index < 30; ++index) {
            (void)modes.saveMode(modes.createMode(
                index == 7 ? QStringLiteral("Plain dictation for the weekly planning meeting notes of May")
                           : QStringLiteral("Mode %1").arg(index)));
        }
        return window(context, RecordingState::ready, true);
    }};

} // namespace

// A second mode, so that the bar shows the name of the active one.
void activeModeNamed(ScreenshotContext& context, const QString& name) {
    ModeManager& modes = context.rig().delegate->modeManager();
    (void)modes.saveMode(modes.createMode(QStringLiteral("Rewrite")));
    // The callback runs before changeActiveMode returns, so the reference to name stays valid.
    changeActiveMode(context, [&name](Mode& mode) { mode.name = name; });
}

const ScreenshotScenes::Registration twoModesProcessing{
    "recording-processing-two-modes", [](ScreenshotContext& context) {
        activeModeNamed(context, QStringLiteral("Plain dictation"));
        ScreenshotShot shot = window(context, RecordingState::processing);
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant(qint32(40)));
        // Five passes and no wait, unlike the processing scene above: the picture shows the bar
        // soon after the update.
        settle();
        return shot;
    }};

// The longest content: a mode name of 60 characters, a result of 3,000 characters, 30 modes.
void longModeName(ScreenshotContext& context) {
    // Shares its name with the function above that takes a state and returns a shot; the argument
    // list picks between them, and this one just prepares the modes and opens nothing.
    activeModeNamed(context, longName(QStringLiteral("Plain dictation")));
}

const ScreenshotScenes::Registration longResult{"recording-result-long", [](ScreenshotContext& context) {
                                                    longModeName(context);
                                                    return window(context, RecordingState::complete, false,
                                                                  [](WhisperState& whisper) {
                                                                      whisper.setResultText(longText(3000));
                                                                      settle();
                                                                  });
                                                }};

const ScreenshotScenes::Registration longModeProcessing{
    "recording-processing-long-mode", [](ScreenshotContext& context) {
        longModeName(context);
        ScreenshotShot shot = window(context, RecordingState::processing);
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant(qint32(40)));
        settle();
        return shot;
    }};

const ScreenshotScenes::Registration longModeReady{"recording-ready-long-mode",
                                                   [](ScreenshotContext& context) {
                                                       longModeName(context);
                                                       return window(context, RecordingState::ready);
                                                   }};

const ScreenshotScenes::Registration manyModes{
    "recording-mode-switcher-thirty", [](ScreenshotContext& context) {
        ModeManager& modes = context.rig().delegate->modeManager();
        // Adds thirty modes, 1 to 30, and passes all their names through longName, where the
        // earlier scene gives a long name to just one of those it adds.
        for (int index = 1; index <= 30; ++index) {
            (void)modes.saveMode(modes.createMode(longName(QStringLiteral("Mode %1").arg(index))));
        }
        return window(context, RecordingState::ready, true);
    }};
