// The recording window: the ready hint, loading, recording with streamed and with on-device live
// text, processing with its progress, the Markdown result, no voice found, the mode switcher, the
// cancel confirmation, the context badge, and a disk that is full while recording and after.

#include "App/AppDelegate.h"
#include "App/ApplicationState.h"
#include "App/WhisperState.h"
#include "Audio/Recorder.h"
#include "Core/AppEvents.h"
#include "Modes/ModeManager.h"
#include "ScreenshotScenes.h"
#include "Views/Recording/ClipboardIndicator.h"
#include "Views/Recording/RecordingWindow.h"
#include "support/TestEnvironment.h"

#include <QEnterEvent>
#include <QTest>

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        TestEnvironment::processEvents();
    }
}

void changeActiveMode(ScreenshotContext& context, const std::function<void(Mode&)>& change) {
    ModeManager& modes = context.rig().delegate->modeManager();
    Mode mode = modes.activeMode();
    change(mode);
    (void)modes.saveMode(mode);
    modes.setActiveMode(mode.key, true);
}

ScreenshotShot window(ScreenshotContext& context, RecordingState state, bool showChangeMode = false,
                      const std::function<void(WhisperState&)>& texts = {}) {
    AppDelegate& delegate = *context.rig().delegate;
    WhisperState& whisper = *delegate.whisperState();
    whisper.updateState(state);
    settle();
    if (texts) {
        texts(whisper);
    }
    auto recording = std::make_unique<RecordingWindow>(RecordingViewContext{
        delegate.recorder(), whisper, delegate.keyboardManager(), delegate.modeManager(),
        delegate.applicationState(), delegate.axManager(), [] {}, [] {}, showChangeMode, context.desktop()});
    recording->present();
    settle();
    return {std::move(recording)};
}

const ScreenshotScenes::Registration ready{
    "recording-ready", [](ScreenshotContext& context) { return window(context, RecordingState::ready); }};

const ScreenshotScenes::Registration loading{"recording-loading", [](ScreenshotContext& context) {
                                                 return window(context, RecordingState::initializing);
                                             }};

const ScreenshotScenes::Registration streamed{
    "recording-live-streamed", [](ScreenshotContext& context) {
        changeActiveMode(context, [](Mode& mode) {
            mode.realtimeOutput = true;
            mode.voiceModelID = QStringLiteral("pv-deepgram-nova-2");
        });
        return window(context, RecordingState::recording, false, [](WhisperState& whisper) {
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
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant(qint32(40)));
        QTest::qWait(1500);
        settle();
        return shot;
    }};

const ScreenshotScenes::Registration result{
    "recording-result", [](ScreenshotContext& context) {
        return window(context, RecordingState::complete, false, [](WhisperState& whisper) {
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
                                                 return window(context, RecordingState::complete);
                                             }};

const ScreenshotScenes::Registration switcher{
    "recording-mode-switcher", [](ScreenshotContext& context) {
        ModeManager& modes = context.rig().delegate->modeManager();
        for (const char* name : {"Email", "Meeting notes", "Slack message"}) {
            (void)modes.saveMode(modes.createMode(QString::fromUtf8(name)));
        }
        return window(context, RecordingState::ready, true);
    }};

const ScreenshotScenes::Registration confirmation{
    "recording-cancel-confirmation", [](ScreenshotContext& context) {
        context.rig().delegate->applicationState().setDisplayState(
            ApplicationState::DisplayState::cancelRecording);
        return window(context, RecordingState::recording);
    }};

const ScreenshotScenes::Registration badge{
    "recording-context-badge", [](ScreenshotContext& context) {
        changeActiveMode(context, [](Mode& mode) { mode.contextFromClipboard = true; });
        context.rig().delegate->applicationState().setActiveClipboardContent(QStringLiteral("copied text"));
        ScreenshotShot shot = window(context, RecordingState::processing);
        auto* indicator = shot.window->findChild<ClipboardIndicator*>();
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

} // namespace
