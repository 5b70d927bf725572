// The recording window driven as a user would, against the application's real managers: the
// sections follow the dictation, the switcher opens and closes on the events and chooses modes
// by click, keys and Alt+digit, the confirmation continues or cancels, and the texts show.

#include "Views/Recording/RecordingWindow.h"

#include "App/AppDelegate.h"
#include "App/ApplicationState.h"
#include "App/KeyboardManager.h"
#include "App/WhisperState.h"
#include "Audio/PcmBuffer.h"
#include "Audio/Recorder.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/HtmlView.h"
#include "Views/Kit/KeyHintButton.h"
#include "Views/Recording/BottomBarView.h"
#include "Views/Recording/ClipboardIndicator.h"
#include "Views/Recording/HoverPlate.h"
#include "Views/Recording/KeyCap.h"
#include "Views/Recording/ModeSwitchView.h"
#include "Views/Recording/WaveView.h"
#include "support/AppDelegateRig.h"
#include "support/LogCapture.h"
#include "support/LongTexts.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// Runs a real window on the managers of a launched application. Whatever leaves the window is
// recorded instead of carried out: posted takes the watched events and the two callbacks in the
// order they come, and opened takes the links. Tests change the managers rather than the widgets
// where they can, then settle so that queued updates reach the view before it is checked.
class RecordingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written before launch(), so the application finds the onboarding completed when it
        // starts.
        AppSwitches::completedOnboarding.write(true);
        rig.launch();
        for (const char* name : {"Email", "Notes"}) {
            Mode mode = rig.delegate->modeManager().createMode(QString::fromUtf8(name));
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a mode
            // lacking.
            ASSERT_TRUE(rig.delegate->modeManager().saveMode(mode).ok());
        }
        // Read back after saving, so modes has the stored keys in the manager's order. With at
        // least three, the first, the second and the last row are different ones, which the
        // wrap-around checks rely on.
        modes = rig.delegate->modeManager().modes();
        ASSERT_GE(modes.size(), 3U);
        events.push_back(observeNotificationScoped(AppEvent::modeChangeShow, [this](const QVariant& object) {
            posted.append(QStringLiteral("modeChangeShow ") + object.toString());
        }));
        for (const EventName& name : {AppEvent::cancelRecording, AppEvent::continueRecording}) {
            // The name is captured by copy because the loop variable is gone by the time the
            // handler runs. Events and callbacks share one list, so a test can also check the
            // order between them.
            events.push_back(
                observeNotificationScoped(name, [this, name](const QVariant&) { posted.append(name); }));
        }
    }

    // The caller owns the window, but the window refers to the rig's managers and its callbacks
    // capture the fixture, so it must not outlive the test. Tests hold it in a local variable,
    // which goes before the fixture does. Modes and settings that should be there from the first
    // layout have to be set before this call.
    std::unique_ptr<RecordingWindow> makeWindow(bool showChangeMode = false) {
        AppDelegate& delegate = *rig.delegate;
        auto window = std::make_unique<RecordingWindow>(
            RecordingViewContext{delegate.recorder(), *delegate.whisperState(), delegate.keyboardManager(),
                                 delegate.modeManager(), delegate.applicationState(), delegate.axManager(),
                                 [this] { posted.append(QStringLiteral("toggle")); },
                                 [this] { posted.append(QStringLiteral("cancel")); }, showChangeMode,
                                 DesktopActions{{}, [this](const QUrl& url) { opened.append(url); }}});
        window->present();
        rig.settle();
        return window;
    }

    // Goes through WhisperState, as the application does, and lets the window notice the change
    // itself. Settling runs the queued updates; without it the checks could still see the sections
    // of the previous state.
    void setState(RecordingState state) {
        rig.delegate->whisperState()->updateState(state);
        rig.settle();
    }

    // The active mode shows live text streamed from the cloud service.
    void useStreamedLiveText() {
        // Both fields count. realtimeOutput turns live text on, and the voice model picks its
        // form: with this one the window shows liveHtml, while the on-device "small" fills
        // chunkList.
        setActiveMode([](Mode& mode) {
            mode.realtimeOutput = true;
            mode.voiceModelID = QStringLiteral("pv-deepgram-nova-2");
        });
    }

    // Edits a copy of the active mode, saves it and then activates it again by its key, so that
    // the manager and an open window take up the new values. A failed save ends this helper but
    // not the calling test, since a fatal gtest assertion only returns from the function it stands
    // in.
    void setActiveMode(const std::function<void(Mode&)>& change) {
        Mode mode = rig.delegate->modeManager().activeMode();
        change(mode);
        ASSERT_TRUE(rig.delegate->modeManager().saveMode(mode).ok());
        rig.delegate->modeManager().setActiveMode(mode.key, true);
        rig.settle();
    }

    // Declared first and therefore destroyed last. C++ destroys members in reverse order, so the
    // observations in events go before the lists their handlers write to, and before the
    // application they listen to.
    AppDelegateRig rig;
    std::vector<Mode> modes;
    QStringList posted;
    QList<QUrl> opened;
    std::vector<Observation> events;
};

TEST_F(RecordingWindowTest, TheHeaderAndTheBarFollowTheDictation) {
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    struct Case {
        RecordingState state;
        bool wave;
        bool hint;
        const char* status;
        const char* toggle;
    };
    // The printing row is the mixed one: the status still reads Processing, but the wave has gone
    // and the result has taken its place. "Stop" belongs to the recording state alone.
    const Case cases[] = {
        {RecordingState::ready, false, true, "Ready", "Record"},
        {RecordingState::initializing, true, false, "Starting up", "Record"},
        {RecordingState::recording, true, false, "Recording", "Stop"},
        {RecordingState::processing, true, false, "Processing", "Record"},
        {RecordingState::printing, false, false, "Processing", "Record"},
        {RecordingState::complete, false, false, "Done", "Record"},
    };
    for (const Case& c : cases) {
        setState(c.state);
        const std::string name = recordingStateName(c.state).toStdString();
        EXPECT_EQ(view.waveView()->isVisible(), c.wave) << name;
        EXPECT_EQ(view.waveView()->isClockRunning(), c.wave) << name << ": the clock runs only while shown";
        EXPECT_EQ(view.readyHint()->isVisible(), c.hint) << name;
        EXPECT_EQ(view.result()->isVisible(),
                  c.state == RecordingState::printing || c.state == RecordingState::complete)
            << name;
        EXPECT_EQ(view.bottomBar()->statusLabel()->text(), QString::fromUtf8(c.status)) << name;
        // The caption is taken from the first label below the button, so a label added ahead of it
        // would break this check without any change in behaviour.
        const auto texts = view.bottomBar()->transcribeButton()->findChildren<QLabel*>();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.front()->text(), QString::fromUtf8(c.toggle)) << name;
        EXPECT_EQ(view.bottomBar()->progressLabel()->isVisible(),
                  c.state == RecordingState::processing || c.state == RecordingState::printing)
            << name;
    }
    EXPECT_EQ(window->width(), 600);
}

TEST_F(RecordingWindowTest, ALongModeNameEndsInAnEllipsisAndNothingInTheBarIsSqueezed) {
    const QString longName = QStringLiteral("Plain dictation for the weekly planning meeting notes of May");
    setActiveMode([&](Mode& mode) { mode.name = longName; });
    const auto window = makeWindow();
    BottomBarView& bar = *window->view()->bottomBar();
    // The status text, the record button's caption and the progress label change with the state,
    // and so does the room left for the mode name. Hence the whole layout check runs once for each
    // state.
    for (const RecordingState state :
         {RecordingState::initializing, RecordingState::ready, RecordingState::recording,
          RecordingState::processing, RecordingState::printing, RecordingState::complete}) {
        setState(state);
        // Posted in each state, although the progress label is visible just while processing and
        // printing.
        postNotification(AppEvent::activeTranscribeProgressUpdate, QVariant(qint32(100)));
        rig.settle();
        const std::string name = recordingStateName(state).toStdString();
        ASSERT_TRUE(bar.modeButton()->isVisible()) << name;
        const ElidedLabel& modeName = *bar.modeNameLabel();
        EXPECT_EQ(modeName.fullText(), longName);
        EXPECT_TRUE(modeName.text().endsWith(QStringLiteral("…")))
            << name << ": " << modeName.text().toStdString();
        // The two states with the progress label are left out because the label takes room from
        // the name, which may then shrink further. The ellipsis is one character, so a size above
        // 3 means at least three letters before it.
        if (state != RecordingState::processing && state != RecordingState::printing) {
            EXPECT_GT(modeName.text().size(), 3) << name << ": the name keeps some of its letters";
        }

        // Every text and key cap lies whole in the bar, beside the others, never over them.
        std::vector<std::pair<const QWidget*, QRect>> shown;
        // Each visible part is compared with those collected before it, which covers every pair
        // once. The positions are mapped to the bar because a widget's own geometry is relative to
        // its parent, and the parts sit in different plates.
        for (const QWidget* part : bar.findChildren<QWidget*>()) {
            if (!part->isVisible() ||
                !(qobject_cast<const QLabel*>(part) || qobject_cast<const KeyCap*>(part))) {
                continue;
            }
            const QRect rect(part->mapTo(&bar, QPoint(0, 0)), part->size());
            EXPECT_TRUE(bar.rect().contains(rect)) << name << ": " << part->metaObject()->className();
            // A squeezed label would still lie inside the bar and overlap nothing, so its width is
            // checked against the least it needs.
            EXPECT_GE(part->width(), part->minimumSizeHint().width())
                << name << ": " << part->metaObject()->className() << " cut";
            for (const auto& [other, otherRect] : shown) {
                EXPECT_FALSE(rect.intersects(otherRect))
                    << name << ": " << part->metaObject()->className() << " over "
                    << other->metaObject()->className() << " " << part->accessibleName().toStdString()
                    << " / " << other->accessibleName().toStdString();
            }
            shown.emplace_back(part, rect);
        }
        for (const HoverPlate* plate : {bar.modeButton(), bar.transcribeButton(), bar.cancelButton()}) {
            const QRect plateRect(plate->mapTo(&bar, QPoint(0, 0)), plate->size());
            // findChildren goes by ownership, not by place. A cap may belong to a plate and still
            // be drawn outside it, so the rectangles are compared too.
            for (const KeyCap* cap : plate->findChildren<KeyCap*>()) {
                const QRect capRect(cap->mapTo(&bar, QPoint(0, 0)), cap->size());
                EXPECT_TRUE(plateRect.contains(capRect))
                    << name << ": " << cap->label().toStdString() << " beside its label";
            }
        }
    }
    // The window stays open during the rename, so this also checks that the bar takes a new name,
    // and the room it needs, without being built again.
    setActiveMode([](Mode& mode) { mode.name = QStringLiteral("Email"); });
    EXPECT_EQ(bar.modeNameLabel()->text(), QStringLiteral("Email")) << "a short name shows whole";
}

TEST_F(RecordingWindowTest, TheReadyMicrophoneTakesTheTextsColourInEitherTheme) {
    const auto window = makeWindow();
    setState(RecordingState::ready);
    BottomBarView& bar = *window->view()->bottomBar();
    for (const QColor text : {QColor(Qt::black), QColor(235, 235, 235)}) {
        // Black and a light gray stand for the text colours of a light and a dark theme. Only
        // WindowText is changed, so the icon must be redrawn on a palette change alone, without a
        // new state.
        QPalette palette = bar.palette();
        palette.setColor(QPalette::WindowText, text);
        bar.setPalette(palette);
        rig.settle();
        const QImage icon = bar.statusIcon()->pixmap().toImage();
        int drawn = 0;
        int otherColour = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                // Smoothed edges are partly transparent, and their colour can come back rounded
                // from the pixmap. Only fully opaque pixels can be compared exactly.
                if (pixel.alpha() == 255) {
                    ++drawn;
                    otherColour += pixel.rgb() == text.rgb() ? 0 : 1;
                }
            }
        }
        // Without this lower bound an empty icon would pass the colour check below, having no
        // pixel of another colour.
        EXPECT_GT(drawn, 20);
        EXPECT_EQ(otherColour, 0) << text.name().toStdString();
    }
    setState(RecordingState::recording);
    // The palette still has the light gray from the last round, so a red pixel here shows that
    // this icon does not follow the text colour.
    const QImage recording = bar.statusIcon()->pixmap().toImage();
    EXPECT_EQ(recording.pixelColor(12, 8).rgb(), QColor(0xd3, 0x2f, 0x2f).rgb()) << "the state colours stay";
}

TEST_F(RecordingWindowTest, AStateImageIsDrawnOnceHoweverOftenTheBarIsRefreshed) {
    const auto window = makeWindow();
    BottomBarView& bar = *window->view()->bottomBar();
    setState(RecordingState::processing);
    // Copies of a pixmap share its cacheKey, while a newly painted one gets another key even if it
    // looks the same. An equal key therefore proves that the image was reused.
    const qint64 drawn = bar.statusIcon()->pixmap().cacheKey();
    for (int tick = 0; tick < 5; ++tick) {
        bar.refresh(); // as every step of the progress does
    }
    // Going to another state and back makes the bar replace the icon, so the second time the image
    // has to come from the cache and not just be left in place.
    setState(RecordingState::recording);
    setState(RecordingState::processing);
    EXPECT_EQ(bar.statusIcon()->pixmap().cacheKey(), drawn)
        << "the image of the cache, not a new one kept beside it every time";
}

TEST_F(RecordingWindowTest, TheBarsButtonsCallTheCallbacksAndTheModeButtonOpensTheSwitcher) {
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    LogCapture log;
    QTest::mouseClick(view.bottomBar()->transcribeButton(), Qt::LeftButton);
    QTest::mouseClick(view.bottomBar()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(posted, (QStringList{QStringLiteral("toggle"), QStringLiteral("cancel")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Toggle recording button")));

    ASSERT_TRUE(view.bottomBar()->modeButton()->isVisible()) << "more than one mode";
    // Given no position, QTest clicks the middle of the widget, which lies beside the key cap. The
    // switcher opens within the click itself, so the checks that follow need no settle.
    QTest::mouseClick(view.bottomBar()->modeButton(), Qt::LeftButton);
    EXPECT_TRUE(view.showModeSwitchView()) << "a click beside the key cap opens it directly";
    EXPECT_FALSE(view.bottomBar()->modeButton()->isVisible());
    EXPECT_TRUE(view.bottomBar()->switcherHints()->isVisible());
    EXPECT_FALSE(view.bottomBar()->transcribeButton()->isVisible());
    rig.settle();
    // 45 for each mode and at least 80: three modes give 135.
    EXPECT_EQ(view.modeSwitchView()->height(), std::max(80, 45 * static_cast<int>(modes.size())));

    // The mode button is hidden while the switcher is open, so it has to be closed before its key
    // cap can be clicked. Clearing posted leaves just what that click sends.
    view.setShowModeSwitchView(false);
    posted.clear();
    QTest::mouseClick(view.bottomBar()->modeKeyCap(), Qt::LeftButton);
    EXPECT_EQ(posted, QStringList{QStringLiteral("modeChangeShow true")})
        << "the key cap goes through the event";
}

TEST_F(RecordingWindowTest, ModeChangeShowSetsABoolAndTogglesOtherwiseOnceTheQueueRuns) {
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    struct Step {
        QVariant object;
        bool shown;
    };
    // The steps build on each other. A second true and the last false leave the switcher as it is,
    // the null object flips it from closed to open, and the text "x" flips it back.
    const Step steps[] = {{QVariant(true), true},
                          {QVariant(true), true},
                          {QVariant(false), false},
                          {QVariant(), true},
                          {QVariant(QStringLiteral("x")), false},
                          {QVariant(false), false}};
    for (const Step& step : steps) {
        const bool before = view.showModeSwitchView();
        postNotification(AppEvent::modeChangeShow, step.object);
        EXPECT_EQ(view.showModeSwitchView(), before) << "applied on the main queue, not at once";
        rig.settle();
        EXPECT_EQ(view.showModeSwitchView(), step.shown) << step.object.toString().toStdString();
        // Checked at each step, since a keyboard held after closing would keep keys from the
        // program the user is dictating into.
        EXPECT_EQ(window->holdsKeyboard(), step.shown)
            << "the keyboard is held only while the switcher is open";
    }
}

TEST_F(RecordingWindowTest, TheSwitcherChoosesByArrowsReturnAndAltDigit) {
    const auto window = makeWindow(true);
    RecordingView& view = *window->view();
    ASSERT_TRUE(view.showModeSwitchView()) << "opened by the change-mode shortcut";
    ASSERT_TRUE(window->holdsKeyboard());
    EXPECT_FALSE(view.liveText()->isVisible());

    // The keys go to the window and not to the switcher, because the window holds the keyboard and
    // passes them on. Up from the first row lands on the last, which Return then chooses.
    QTest::keyClick(window.get(), Qt::Key_Up);
    QTest::keyClick(window.get(), Qt::Key_Return);
    rig.settle();
    EXPECT_EQ(ModeSettings::activeModeKey.read(), modes.back().key)
        << "Up from the first row wraps to the last";
    EXPECT_FALSE(view.showModeSwitchView());
    EXPECT_FALSE(window->holdsKeyboard()) << "the keyboard goes back when it closes";
    EXPECT_EQ(posted, (QStringList{QStringLiteral("modeChangeShow false"), QStringLiteral("toggle")}))
        << "outside a recording the choice starts a dictation, after the switcher closed";

    setState(RecordingState::recording);
    // The same choice is now made during a recording. posted is cleared so that a "toggle" showing
    // up below could only come from this second choice; it would stop the running recording.
    posted.clear();
    view.setShowModeSwitchView(true);
    rig.settle();
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool consumed;
    };
    const Key ignored[] = {{Qt::Key_0, Qt::AltModifier, false},
                           {Qt::Key_2, Qt::NoModifier, false},
                           {Qt::Key_A, Qt::AltModifier, false}};
    for (const Key& key : ignored) {
        // Handed to the view directly, because its return value tells whether the key was used.
        // Digit 0 has no row, 2 lacks Alt and A is no digit, so all three must be refused and
        // leave the switcher open.
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
        EXPECT_FALSE(view.handleSwitcherKey(press)) << key.key;
    }
    EXPECT_TRUE(view.showModeSwitchView());
    // Shift is held as well because some keyboard layouts, such as the French one, need it for the
    // digits. Digit 2 means the second row, modes.at(1).
    QTest::keyClick(window.get(), Qt::Key_2, Qt::AltModifier | Qt::ShiftModifier);
    rig.settle();
    EXPECT_EQ(ModeSettings::activeModeKey.read(), modes.at(1).key);
    EXPECT_EQ(posted, QStringList{QStringLiteral("modeChangeShow false")})
        << "a recording goes on in the new mode";
    EXPECT_EQ(rig.delegate->whisperState()->currentState(), RecordingState::recording);
}

TEST_F(RecordingWindowTest, TheNavigationEventsAndAClickChooseInTheSwitcher) {
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    view.setShowModeSwitchView(true);
    rig.settle();
    // As many Downs as there are modes make a full circle: with three modes the highlight goes
    // through rows 1 and 2 and back to 0. The events take the place of key presses here, so the
    // window needs no key event at all.
    for (std::size_t step = 0; step < modes.size(); ++step) {
        postNotification(AppEvent::navigateDown);
    }
    postNotification(AppEvent::actionSubmit);
    rig.settle();
    EXPECT_EQ(ModeSettings::activeModeKey.read(), modes.front().key)
        << "Down from the last row wraps to the first";

    // Choosing closed the switcher, so it is opened again for the click. The highlight must start
    // at the first row once more, whatever was chosen before.
    view.setShowModeSwitchView(true);
    rig.settle();
    ModeSwitchView& switcher = *view.modeSwitchView();
    ASSERT_EQ(switcher.rows().size(), modes.size());
    EXPECT_TRUE(switcher.rows().front()->isLit()) << "the first row is lit when it opens";
    QTest::mouseClick(switcher.rows().at(1), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(ModeSettings::activeModeKey.read(), modes.at(1).key);
}

TEST_F(RecordingWindowTest, TheConfirmationContinuesOrCancels) {
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::recording);
    ApplicationState& state = rig.delegate->applicationState();
    // The recording state does not change; the confirmation comes from the display state alone and
    // takes the header's place from the wave.
    state.setDisplayState(ApplicationState::DisplayState::cancelRecording);
    rig.settle();
    ASSERT_TRUE(view.cancelConfirmation()->isVisible());
    EXPECT_FALSE(view.waveView()->isVisible());

    posted.clear();
    // The event reaches its observers before postNotification returns, so the list can be checked
    // without settling.
    postNotification(AppEvent::actionSubmit);
    EXPECT_EQ(posted, QStringList{AppEvent::cancelRecording}) << "Return cancels like the red button";

    // Set again so that the second half starts with the confirmation on screen, whatever the
    // cancel above did to it.
    state.setDisplayState(ApplicationState::DisplayState::cancelRecording);
    rig.settle();
    posted.clear();
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    EXPECT_EQ(posted, QStringList{AppEvent::continueRecording});
    EXPECT_FALSE(state.displayState());
    EXPECT_FALSE(view.cancelConfirmation()->isVisible()) << "gone at once";
    // The confirmation is gone, so Return must add nothing, and the list still has the one entry
    // from the click.
    postNotification(AppEvent::actionSubmit);
    EXPECT_EQ(posted, QStringList{AppEvent::continueRecording})
        << "Return does nothing without the confirmation";
}

TEST_F(RecordingWindowTest, StreamedLiveTextShowsTheUnconfirmedPartInGray) {
    useStreamedLiveText();
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::recording);
    WhisperState& whisper = *rig.delegate->whisperState();
    // The result text is the confirmed part and the preresult the unconfirmed one. The angle
    // brackets show the escaping: the body has them as entities, while the plain text gives them
    // back as they were spoken.
    whisper.setResultText(QStringLiteral("Hello world."));
    whisper.setPreresult(QStringLiteral("how <are>"), {});
    rig.settle();
    ASSERT_TRUE(view.liveHtml()->isVisible());
    EXPECT_FALSE(view.chunkList()->isVisible());
    EXPECT_EQ(view.liveHtml()->body(),
              QStringLiteral("<p>Hello world. <span style=\"color: gray\">how &lt;are&gt;</span></p>"));
    EXPECT_TRUE(view.liveHtml()->toPlainText().contains(QStringLiteral("Hello world. how <are>")));
    EXPECT_GT(view.htmlViewHeight(), 0);
    // The area follows the height that the laid-out text reports, so it gets another turn of the
    // queue before its own height is read. That height is the reported one plus 40, up to 600.
    rig.settle();
    EXPECT_EQ(view.liveHtml()->height(), std::min(view.htmlViewHeight() + 40, 600));
}

TEST_F(RecordingWindowTest, TheLiveTextAreaSaysWhenTheLiveTextStopped) {
    useStreamedLiveText();
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::recording);
    WhisperState& whisper = *rig.delegate->whisperState();
    whisper.setResultText(QStringLiteral("Hello world."));
    rig.settle();
    EXPECT_FALSE(view.liveTextStopped()->isVisible()) << "nothing to say while it runs";

    // Only the reason is set; the view puts its own words before and after it. The recording
    // itself goes on, which is why the line promises a transcription at the end.
    whisper.setLiveTextStopReason(
        QStringLiteral("the speech service closed the stream (code 1011: internal error)"));
    rig.settle();
    ASSERT_TRUE(view.liveTextStopped()->isVisible());
    EXPECT_EQ(
        view.liveTextStopped()->text(),
        QStringLiteral("Live text stopped: the speech service closed the stream (code 1011: internal error); "
                       "the recording will be transcribed when you stop"));
    EXPECT_TRUE(view.liveHtml()->isVisible()) << "what came before stays";
    // By default a QLabel guesses whether its text is rich text. The reason can quote the speech
    // service, so plain text keeps any markup in it as visible characters.
    EXPECT_EQ(view.liveTextStopped()->textFormat(), Qt::PlainText);

    setState(RecordingState::processing);
    EXPECT_FALSE(view.liveTextStopped()->isVisible()) << "the live area goes with the recording";
    // An empty reason means that live text has not stopped. It is cleared before the next
    // recording state, so the line must stay away there.
    whisper.setLiveTextStopReason(QString());
    setState(RecordingState::recording);
    EXPECT_FALSE(view.liveTextStopped()->isVisible());
}

TEST_F(RecordingWindowTest, OnDeviceLiveTextShowsEveryChunkAndScrollsToTheEnd) {
    setActiveMode([](Mode& mode) {
        mode.realtimeOutput = true;
        mode.voiceModelID = QStringLiteral("small");
    });
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::recording);
    WhisperState& whisper = *rig.delegate->whisperState();
    // 150 per chunk up to 450: the seven lines would need 1050, so the list must scroll. The
    // second case repeats a text on purpose, as rows told apart by their text alone would merge
    // into one.
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("one")}, 150},
        {{QStringLiteral("one"), QStringLiteral("one")}, 300},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")},
         450},
    };
    for (const auto& [lines, height] : cases) {
        whisper.setRealtimeText(lines);
        rig.settle();
        EXPECT_EQ(view.chunkList()->height(), height) << lines.size() << " chunks";
        QStringList shown;
        for (const QLabel* label :
             view.chunkList()->widget()->findChildren<QLabel*>(QStringLiteral("chunkText"))) {
            shown.append(label->text());
        }
        EXPECT_EQ(shown, lines) << "repeated texts are shown twice";
    }
    // The event makes the list scroll to its end. The position is read after a pause because the
    // scrolling need not be finished when the event returns.
    postNotification(AppEvent::realtimeTextUpdate);
    QTest::qWait(400);
    EXPECT_EQ(view.chunkList()->verticalScrollBar()->value(),
              view.chunkList()->verticalScrollBar()->maximum());
    // If nothing overflowed, value and maximum would both be 0 and the check above would pass
    // without any scrolling.
    EXPECT_GT(view.chunkList()->verticalScrollBar()->maximum(), 0) << "seven chunks overflow the list";
}

TEST_F(RecordingWindowTest, TheResultIsRenderedMarkdownOrTheNoVoiceMessage) {
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::complete);
    EXPECT_TRUE(view.noVoiceFound()->isVisible());
    EXPECT_FALSE(view.resultHtml()->isVisible());

    // Both links are rendered as their text, so the plain text alone does not tell them apart. The
    // difference shows on a click, where the scheme decides.
    rig.delegate->whisperState()->setResultText(
        QStringLiteral("**Done** [link](https://example.org) [bad](file:///etc/passwd)"));
    rig.settle();
    EXPECT_FALSE(view.noVoiceFound()->isVisible());
    ASSERT_TRUE(view.resultHtml()->isVisible());
    EXPECT_EQ(view.resultHtml()->toPlainText(), QStringLiteral("Done link bad"));
    // Emitting the signal stands for a click on the link. The view hands the https address to the
    // open action and drops the file address, so opened ends with one entry.
    Q_EMIT view.resultHtml()->anchorClicked(QUrl(QStringLiteral("https://example.org")));
    Q_EMIT view.resultHtml()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org"))}) << "only web links open";

    // The window refreshes on every state and mode event; the same result is not laid out again,
    // yet the view still reports its height after the height was reset.
    QSignalSpy relaidOut(view.resultHtml()->document(), &QTextDocument::contentsChanged);
    const int height = view.htmlViewHeight();
    view.refresh();
    postNotification(AppEvent::modeStateUpdated);
    rig.settle();
    EXPECT_EQ(relaidOut.count(), 0);
    // Hiding and presenting resets the height, and an unchanged text would not report one by
    // itself. The view has to restore it without a new layout, which the spy would count.
    window->hide();
    window->present();
    rig.settle();
    EXPECT_EQ(relaidOut.count(), 0);
    EXPECT_EQ(view.htmlViewHeight(), height) << "shown again, the text takes its height back";
    // A changed text must raise the count. This also shows that the spy works, so the zeros above
    // mean something.
    rig.delegate->whisperState()->setResultText(QStringLiteral("**Done** twice"));
    rig.settle();
    EXPECT_GT(relaidOut.count(), 0);
    EXPECT_EQ(view.resultHtml()->toPlainText(), QStringLiteral("Done twice"));

    EXPECT_GT(view.htmlViewHeight(), 0);
    setState(RecordingState::ready);
    // The reset hangs on this event, not on the ready state. With a height of 0 the area falls
    // back to 0 + 40 = 40.
    postNotification(AppEvent::recordingStarted);
    rig.settle();
    EXPECT_EQ(view.htmlViewHeight(), 0) << "a new dictation starts its text from the minimum";
    EXPECT_EQ(view.resultHtml()->height(), 40);

    // The same empty text that gives the no-voice message when complete shows an empty result area
    // here.
    setState(RecordingState::printing);
    rig.delegate->whisperState()->setResultText(QString());
    rig.settle();
    EXPECT_FALSE(view.noVoiceFound()->isVisible()) << "while printing an empty answer is an empty text";
    EXPECT_TRUE(view.resultHtml()->isVisible());
}

// The window and all of its bottom bar lie within the screen area it was shown in.
void expectInside(const RecordingWindow& window, const QRect& area, const std::string& name) {
    EXPECT_TRUE(area.contains(window.geometry())) << name << ": the window " << window.geometry().y() << "+"
                                                  << window.height() << " in " << area.height();
    // A window that fits the screen can still cut its own last row when the sections above need
    // more room, so the bar is checked against the window as well. The fixed height of 46 shows
    // that it was not squeezed to fit.
    const BottomBarView& bar = *window.view()->bottomBar();
    const QRect barInWindow(bar.mapTo(&window, QPoint(0, 0)), bar.size());
    EXPECT_TRUE(window.rect().contains(barInWindow)) << name << ": Record and Close are cut";
    EXPECT_EQ(bar.height(), 46) << name;
}

TEST_F(RecordingWindowTest, ALongResultKeepsTheWholeWindowWithItsBarOnTheScreen) {
    WhisperState& whisper = *rig.delegate->whisperState();
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    struct Case {
        const char* name;
        std::optional<QRect> area; // none: the test screen, as present() finds it
    };
    // The area below a panel starts at y 24 and ends at 24 + 744 = 768. A window that minded the
    // height but not the offset would run past the lower edge there.
    const Case cases[] = {
        {"the test screen", std::nullopt},
        {"1024x768 below a panel", QRect(0, 24, 1024, 744)},
        {"1280x800", QRect(0, 0, 1280, 800)},
    };
    for (const Case& c : cases) {
        // Back to ready before presenting, so the window is placed while it is small. The long
        // result then has to be fitted into an area chosen earlier.
        setState(RecordingState::ready);
        if (c.area) {
            window->presentIn(*c.area);
        } else {
            window->present();
        }
        // Read after presenting, since without an area of its own the case takes the one that
        // present() found.
        const QRect area = window->area();
        ASSERT_TRUE(area.isValid());
        // The window was small when it came; the result grows it afterwards.
        setState(RecordingState::processing);
        whisper.setResultText(longResultText());
        setState(RecordingState::complete);
        rig.settle();
        expectInside(*window, area, c.name);
        // Shows that the text really is longer than its view. With a short text the window would
        // fit by itself and the limit would go untested.
        EXPECT_GT(view.resultHtml()->verticalScrollBar()->maximum(), 0) << c.name << ": the text scrolls";

        // "Process again": the same window shows the next long result.
        setState(RecordingState::processing);
        rig.settle();
        expectInside(*window, area, c.name);
        // The added word makes the text differ, because an unchanged result is not laid out again.
        // The window is checked after each state on the way, as the sections change at each of
        // them.
        whisper.setResultText(longResultText() + QStringLiteral(" Again."));
        setState(RecordingState::printing);
        rig.settle();
        expectInside(*window, area, c.name);
        setState(RecordingState::complete);
        rig.settle();
        expectInside(*window, area, c.name);
    }
}

TEST_F(RecordingWindowTest, EveryGrowingSectionStaysWithinASmallScreen) {
    // With the three modes of the fixture these fourteen make 17. At 45 each the switcher would
    // want 765, well over the 500 of the area below.
    for (const char* name : {"Meeting", "Mail", "Chat", "Notes 2", "Notes 3", "Notes 4", "Notes 5", "Notes 6",
                             "Notes 7", "Notes 8", "Notes 9", "Notes 10", "Notes 11", "Notes 12"}) {
        ASSERT_TRUE(rig.delegate->modeManager()
                        .saveMode(rig.delegate->modeManager().createMode(QString::fromUtf8(name)))
                        .ok());
    }
    // Lower than the 600 that streamed text may take, so the usual limits of the sections are not
    // enough and the screen itself must bound them.
    const QRect area(0, 0, 1024, 500);
    WhisperState& whisper = *rig.delegate->whisperState();
    const auto window = makeWindow();
    window->presentIn(area);
    RecordingView& view = *window->view();

    view.setShowModeSwitchView(true);
    rig.settle();
    expectInside(*window, area, "the switcher with 17 modes");
    // An open switcher hides the live text, so it must be closed before the next section can grow.
    view.setShowModeSwitchView(false);

    useStreamedLiveText();
    setState(RecordingState::recording);
    whisper.setResultText(longResultText());
    rig.settle();
    expectInside(*window, area, "the streamed live text");
    ApplicationState& application = rig.delegate->applicationState();
    // The confirmation replaces the wave above the same long text, so the header's height may
    // change while the text already fills the window.
    application.setDisplayState(ApplicationState::DisplayState::cancelRecording);
    rig.settle();
    expectInside(*window, area, "the streamed live text under the confirmation");
    application.setDisplayState(std::nullopt);

    setActiveMode([](Mode& mode) { mode.voiceModelID = QStringLiteral("small"); });
    // Four chunks ask for the full 450, and the bar takes 46. That leaves 4 of the 500 for the
    // wave and everything else, so the list has to give way.
    whisper.setRealtimeText(
        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")});
    rig.settle();
    expectInside(*window, area, "four chunks");
}

TEST_F(RecordingWindowTest, TheBadgeAppearsWhileRecordingOnceTheContextIsCaptured) {
    setActiveMode([](Mode& mode) { mode.contextFromClipboard = true; });
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::recording);
    ASSERT_FALSE(view.clipboardIndicator()->isVisible());
    // The start captures the context beside the recording, off the main thread, after the window
    // came up; nothing else changes then.
    ApplicationState& application = rig.delegate->applicationState();
    // The setter runs on another thread, and join() makes sure that it has returned before the
    // test goes on. The view is then not refreshed by hand: the change has to reach the main
    // thread by itself, which is what waitUntil waits for.
    std::thread capture([&] { application.setActiveClipboardContent(QStringLiteral("copied just now")); });
    capture.join();
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return view.clipboardIndicator()->isVisible(); }))
        << "the badge shows while recording";
    // An empty text counts as no capture, so the badge must go again during the same recording.
    application.setActiveClipboardContent(QString());
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !view.clipboardIndicator()->isVisible(); }));
}

TEST_F(RecordingWindowTest, TheBadgeShowsOverTheWaveOnlyWithACapturedContext) {
    setActiveMode([](Mode& mode) { mode.contextFromSelection = true; });
    const auto window = makeWindow();
    RecordingView& view = *window->view();
    setState(RecordingState::recording);
    EXPECT_FALSE(view.clipboardIndicator()->isVisible()) << "nothing captured";
    rig.delegate->applicationState().setActiveSelectionContent(QStringLiteral("selected"));
    // Refreshing directly updates the badge at once, so the check needs no settle.
    view.refresh();
    ASSERT_TRUE(view.clipboardIndicator()->isVisible());
    EXPECT_EQ(view.clipboardIndicator()->toolTip(), QStringLiteral("Selected text included in context"));
    ClipboardIndicator& badge = *view.clipboardIndicator();
    const int narrow = badge.sizeHint().width();
    QElapsedTimer sinceEnter;
    // Started before the pointer enters, so the measured time includes the whole delay, and a slow
    // machine can only make it longer. The lower bounds below therefore hold on any machine.
    sinceEnter.start();
    // The event is built by hand and sent straight to the badge, so the test does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&badge, &enter);
    EXPECT_FALSE(badge.showsWords()) << "the words wait 0.35 s";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return badge.showsWords(); }));
    EXPECT_GE(sinceEnter.elapsed(), ClipboardIndicator::wordsDelayMs);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return badge.wordsOpacity() == 1; }));
    EXPECT_GE(sinceEnter.elapsed(), ClipboardIndicator::wordsDelayMs + ClipboardIndicator::wordsFadeMs)
        << "then fade in";
    EXPECT_GT(badge.sizeHint().width(), narrow);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&badge, &leave);
    EXPECT_FALSE(badge.showsWords()) << "and go at once";
    // The words vanish at once, but the plate takes a while to narrow, so its width is read only
    // when the animation has ended.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !badge.isAnimating(); }));
    EXPECT_EQ(badge.sizeHint().width(), narrow) << "the plate narrows again";

    // Entering starts the delay again, and the state change hides the badge before it has passed.
    // No leave event is sent this time, so hiding must itself stop the animation and clear the
    // hover; otherwise the badge would come back wide.
    QApplication::sendEvent(&badge, &enter);
    setState(RecordingState::complete);
    EXPECT_FALSE(badge.isAnimating()) << "hidden, nothing runs";
    setState(RecordingState::recording);
    EXPECT_FALSE(badge.isHovered()) << "it comes back at rest";
    EXPECT_EQ(badge.sizeHint().width(), narrow);
}

TEST_F(RecordingWindowTest, TheWaveBarsEaseToANewLevelAndThenRest) {
    const auto window = makeWindow();
    setState(RecordingState::recording);
    WaveView& wave = *window->view()->waveView();
    auto speak = [&](float amplitude) {
        // A constant amplitude gives a level that can be repeated. The chunk takes a pointer and a
        // size in bytes, hence the sizeof, and the vector has to live until the recorder returns.
        std::vector<float> mono(1600, amplitude);
        rig.delegate->recorder().processMicrophoneSampleBuffer(
            AudioChunk{recordingFormat(), mono.data(), mono.size() * sizeof(float)});
        rig.settle();
        // Unlike update(), repaint() paints before it returns, so the bars read next belong to the
        // new level.
        wave.repaint();
    };
    speak(0.9F);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !wave.isAnimating(); }));
    // The same bar is read all three times: at rest while loud, right after the drop, and at rest
    // again. The middle reading must still lie above the last, or the bar would have jumped.
    const WaveBar loud = wave.shownBars().at(52);
    speak(0.05F);
    const WaveBar moving = wave.shownBars().at(52);
    EXPECT_TRUE(wave.isAnimating());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !wave.isAnimating(); }));
    const WaveBar quiet = wave.shownBars().at(52);
    EXPECT_LT(quiet.height, loud.height);
    EXPECT_GT(moving.height, quiet.height) << "the bar eases down instead of jumping";
    EXPECT_GT(moving.opacity, quiet.opacity);
}

TEST_F(RecordingWindowTest, EveryFrameWhileRecordingHoldsBarsAlsoBetweenTwoLevels) {
    const auto window = makeWindow();
    setState(RecordingState::recording);
    WaveView& wave = *window->view()->waveView();
    Recorder& recorder = rig.delegate->recorder();
    // Paints first and reads afterwards, so the answer is what a frame drawn now would show.
    const auto paintedBars = [&] {
        wave.repaint();
        return wave.shownBars();
    };
    // Nothing has been recorded yet, and still there are 100 bars. Each stands at the floor height
    // of 2, so the wave does not start from an empty area.
    const std::vector<WaveBar> silent = paintedBars();
    ASSERT_EQ(silent.size(), 100U) << "before the first levels";
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](const WaveBar& bar) { return bar.height == 2; }))
        << "silence stands at the floor";

    std::vector<float> loud(1600, 0.9F);
    recorder.processMicrophoneSampleBuffer(
        AudioChunk{recordingFormat(), loud.data(), loud.size() * sizeof(float)});
    rig.settle();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !wave.isAnimating(); }));
    const std::vector<WaveBar> speaking = paintedBars();
    ASSERT_EQ(speaking.size(), 100U);
    // A sound server buffer that the resampler keeps whole yields no samples, and so no levels.
    const AudioStreamFormat serverFormat{AudioSampleType::float32, 48000, 1};
    std::vector<float> held(8, 0.9F);
    recorder.processMicrophoneSampleBuffer(
        AudioChunk{serverFormat, held.data(), held.size() * sizeof(float)});
    rig.settle();
    // Guards the premise: if the resampler had given samples, there would be new levels and the
    // comparison below would prove nothing.
    ASSERT_TRUE(recorder.reducedSamples().empty());
    EXPECT_EQ(paintedBars(), speaking) << "the last levels stay until new ones come";

    // Leaving the recording state and coming back drops the old levels. The frame painted next
    // sets the bars moving to the floor, so the animation must end before their heights are
    // compared with 2.
    setState(RecordingState::processing);
    setState(RecordingState::recording);
    (void)paintedBars();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !wave.isAnimating(); }));
    const std::vector<WaveBar> next = paintedBars();
    EXPECT_TRUE(std::all_of(next.begin(), next.end(), [](const WaveBar& bar) { return bar.height == 2; }))
        << "a new recording starts from silence";
}

TEST_F(RecordingWindowTest, TheEnergyStepsLieOverTheWaveOnlyWhenSwitchedOn) {
    const auto window = makeWindow();
    setState(RecordingState::recording);
    WaveView& wave = *window->view()->waveView();
    Recorder& recorder = rig.delegate->recorder();
    for (int step = 0; step < 5; ++step) {
        // Each round records 800 samples of 0.2 and then closes one energy step, so five equal
        // steps are waiting when the wave is drawn.
        std::vector<float> mono(800, 0.2F);
        recorder.processMicrophoneSampleBuffer(
            AudioChunk{recordingFormat(), mono.data(), mono.size() * sizeof(float)});
        recorder.energyStep();
    }
    rig.settle();
    // The colour comes from the same function that the wave uses, so a change of the palette does
    // not break the test.
    const QRgb speech = WaveValues::chunkColor({std::nullopt, 0.2F, 1}).rgb();
    auto speechBars = [&] {
        // In RGB32 the pixels read back as fully opaque, as QColor::rgb() does, so the two values
        // can be compared directly.
        const QImage image = wave.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                pixels += image.pixel(x, y) == speech ? 1 : 0;
            }
        }
        return pixels;
    };
    EXPECT_FALSE(rig.delegate->whisperState()->showDebugWave()) << "off from the start";
    EXPECT_EQ(speechBars(), 0);
    rig.delegate->whisperState()->setShowDebugWave(true);
    // Five bars of barWidth, 40 high, give the expected number of pixels. One row more or less per
    // bar is allowed, 39 to 41, for rounding at the edges.
    EXPECT_GE(speechBars(), 5 * WaveValues::barWidth * 39) << "five steps of 0.2, 40 high";
    EXPECT_LE(speechBars(), 5 * WaveValues::barWidth * 41);
}

} // namespace
