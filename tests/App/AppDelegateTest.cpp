/*
 * Launches the application delegate inside a test rig and checks what it then does to its
 * surroundings: the status item and its menu, the keyboard shortcuts, sounds, alerts, windows and
 * login registration. The rig stands in for those surroundings and records calls to them, so
 * expectations read counters and lists on it rather than the screen. Most tests follow one path:
 * write the stored switches, build a rig, launch it, send a state, key press or event, settle,
 * then assert. The order matters because several choices are made at launch from stored settings,
 * which therefore have to be written first. Those settings live outside the rig, so two rigs in
 * one test share them.
 */
#include "App/AppDelegate.h"

#include "App/KeyboardManager.h"
#include "App/UpdaterManager.h"
#include "App/WhisperState.h"
#include "Context/ContextServices.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Modes/ModeManager.h"
#include "support/AppDelegateRig.h"
#include "support/LogCapture.h"
#include "support/RecordingHttpClient.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Goes through the delegate's own WhisperState, so the rig must have been launched first. Settling
// afterwards lets the reactions finish, which is why callers can assert on the icon and the sounds
// straight away.
void setState(AppDelegateRig& rig, RecordingState state) {
    rig.delegate->whisperState()->updateState(state);
    rig.settle();
}

TEST(AppDelegate, FirstLaunchWiresTheStatusItemShortcutsAndSwitches) {
    AppDelegateRig rig;
    rig.launch();

    EXPECT_TRUE(rig.statusItem->shown());
    EXPECT_EQ(rig.statusItem->menu(), &rig.delegate->menu());
    EXPECT_EQ(rig.delegate->statusIconName(), QStringLiteral("Icon"));
    // Taken from the mode manager rather than spelled out, so the expected menu follows whichever
    // voice model the default mode uses.
    const QString voiceModel = rig.delegate->modeManager().getVoiceModel().displayName();
    EXPECT_EQ(rig.menuTitles(),
              (QStringList{QStringLiteral("Start/Stop Recording"), QStringLiteral("Transcribe File..."),
                           QStringLiteral("History..."), QStringLiteral("Settings..."), QStringLiteral("-"),
                           voiceModel, QStringLiteral("-"), QStringLiteral("Version 0.1.0"),
                           QStringLiteral("Quit")}));
    // The menu lines that show information cannot be chosen.
    EXPECT_FALSE(rig.delegate->menu().actions().at(5)->isEnabled());

    EXPECT_TRUE(AppSwitches::hasLaunchedBefore.read());
    EXPECT_FALSE(rig.reporter->isStarted()) << "error logging is off on a first launch";
    // Only starting a recording and changing the mode work from the outset. The five in the loop
    // stay off until a window or the mode switcher gives them something to act on.
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::toggleRecording));
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::changeMode));
    for (const QString& name :
         {ShortcutName::cancelRecording, ShortcutName::navigateUp, ShortcutName::navigateDown,
          ShortcutName::actionSubmit, ShortcutName::openSettings}) {
        EXPECT_FALSE(rig.shortcuts->isEnabled(name)) << name.toStdString();
    }
    EXPECT_EQ(rig.delegate->modeManager().modes().size(), 1U) << "a default mode is created";
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(rig.delegate->whisperState(), nullptr);
    EXPECT_EQ(rig.delegate->whisperState()->currentState(), RecordingState::ready);
    EXPECT_EQ(rig.launchOnLogin->setCount, 0);

    EXPECT_EQ(sharedWorkspace(), rig.workspace);
    // The delegate is destroyed ahead of the rig so that the shared workspace can be checked while
    // the rig's own workspace member still exists.
    rig.delegate.reset();
    EXPECT_FALSE(sharedWorkspace()) << "the delegate takes its services with it";
}

// Launch only ever adds a registration here. With the setting on and nothing registered there is
// one set call; with the setting off and a registration present there is none, and the
// registration stays.
TEST(AppDelegate, LaunchAtLoginIsRegisteredOnlyWhenAskedForAndMissing) {
    struct Case {
        bool setting;
        bool registered;
        int expectedSets;
    };
    for (const Case& c :
         {Case{true, false, 1}, Case{true, true, 0}, Case{false, true, 0}, Case{false, false, 0}}) {
        // Written before the launch, which is when the setting is compared with the registration.
        // Each case gets a fresh rig, so setCount starts again from zero.
        AppSwitches::launchOnLogin.write(c.setting);
        AppDelegateRig rig;
        rig.launchOnLogin->enabled = c.registered;
        rig.launch();
        EXPECT_EQ(rig.launchOnLogin->setCount, c.expectedSets) << c.setting << c.registered;
        // The outcome is the OR of both inputs: {false, true} stays registered although the
        // setting is off, while {false, false} ends unregistered.
        EXPECT_EQ(rig.launchOnLogin->enabled, c.setting || c.registered);
    }
}

TEST(AppDelegate, OnboardingGate) {
    struct Case {
        bool completed;
        bool trusted;
        bool hasModel;
        bool opens;
    };
    // Onboarding opens while it is not completed and either the trust or the model is lacking. So
    // {false, false, true} opens it, {false, true, true} does not, and {true, false, false} does
    // not either, since completion outweighs whatever is lacking.
    const Case cases[] = {
        {false, false, false, true}, {false, false, true, true},  {false, true, false, true},
        {false, true, true, false},  {true, false, false, false}, {true, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppDelegate::onboardingNeeded(c.completed, c.trusted, c.hasModel), c.opens)
            << c.completed << c.trusted << c.hasModel;
    }

    // Without accessibility and without a model, a first launch opens it; once completed, never.
    {
        // The inner scope ends this rig before the switch is written, so the second rig launches
        // on its own and reads the new value.
        AppDelegateRig rig;
        rig.launch();
        EXPECT_EQ(rig.windows.onboardingOpens, 1);
    }
    AppSwitches::completedOnboarding.write(true);
    AppDelegateRig rig;
    rig.launch();
    EXPECT_EQ(rig.windows.onboardingOpens, 0);
}

TEST(AppDelegate, ASettingsFileThatCannotBeReadIsToldAtLaunch) {
    UserDefaults& defaults = UserDefaults::standard();
    // The settings object is shared by the whole process, so its usual path is remembered here and
    // opened again at the end of each case.
    const QString standardFile = defaults.filePath();
    const QString folder = TestEnvironment::home() + QStringLiteral("/other-config");
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        QString title;
        QString told;
        int onboardingOpens;
    };
    // The first case puts a directory where the file should be. The path then exists but cannot be
    // opened as a file, and this holds even for a user whom file permissions would not stop. The
    // second case gives a readable file with broken JSON, for which the alert names a .bak file.
    const Case cases[] = {
        {"cannot be read", [](const QString& path) { QDir().mkpath(path); },
         QStringLiteral("The settings cannot be read"),
         QStringLiteral("changes to the settings are not kept"), 0},
        {"does not parse",
         [](const QString& path) {
             QFile file(path);
             // ASSERT_TRUE returns from this lambda only, not from the test, and it needs a
             // function returning void.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The QFile closes when the lambda returns, which flushes the text to disk before the
             // settings are opened from that path.
             file.write("{ not json");
         },
         QStringLiteral("The settings could not be read"), QStringLiteral(".bak"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this removal the directory left at defaults.json by the first case would keep
        // the second from creating a file of that name.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/defaults.json");
        c.make(path);
        // Has to come before the rig is launched, because the alert is expected as part of the
        // launch.
        defaults.open(path);
        {
            AppDelegateRig rig;
            rig.launch();
            rig.settle();
            // Filtered by title, so an alert about something else does not disturb the count,
            // while the same alert shown twice would fail it.
            QStringList told;
            for (const auto& shown : rig.alerts->shown()) {
                if (shown.request.messageText == c.title) {
                    told << shown.request.informativeText;
                }
            }
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told.front().contains(path)) << told.front().toStdString();
            EXPECT_TRUE(told.front().contains(c.told)) << told.front().toStdString();
            EXPECT_EQ(rig.windows.onboardingOpens, c.onboardingOpens)
                << "an unreadable file is no first start; a file kept aside starts afresh";
        }
        defaults.open(standardFile);
    }
}

TEST(AppDelegate, TheModeSubmenuMarksTheActiveModeAndChoosingOneSwitches) {
    AppDelegateRig rig;
    rig.launch();
    ModeManager& modes = rig.delegate->modeManager();
    Mode email = modes.createMode(QStringLiteral("Email"));
    email.language = QStringLiteral("de");
    ASSERT_TRUE(modes.saveMode(email));
    rig.settle(); // modeStateUpdated rebuilds the menu

    const QStringList titles = rig.menuTitles();
    // Guards the at(6) below, which must not be called with an index outside the list.
    ASSERT_GE(titles.size(), 7);
    // With a second mode saved, position 5 holds the submenu instead of the voice model line that
    // a single mode gives.
    EXPECT_EQ(titles.at(5), QStringLiteral("Select Mode"));
    EXPECT_EQ(titles.at(6), modes.activeMode().name + QStringLiteral(" (English)"));
    QMenu* submenu = rig.delegate->menu().actions().at(5)->menu();
    ASSERT_NE(submenu, nullptr);
    ASSERT_EQ(submenu->actions().size(), 2);
    // Looks the submenu up from the menu at each call instead of using the pointer above, because
    // a mode change rebuilds the menu and may leave that pointer behind.
    const auto checked = [&] {
        QStringList on;
        for (const QAction* item : rig.delegate->menu().actions().at(5)->menu()->actions()) {
            if (item->isChecked()) {
                on << item->text();
            }
        }
        return on;
    };
    EXPECT_EQ(checked(), QStringList{modes.activeMode().name});

    // Counting starts after the new mode has been saved and settled, so only the switch made
    // through the menu is counted.
    int activeUpdates = 0;
    const Observation counting =
        observeNotificationScoped(AppEvent::modeActiveUpdate, [&](const QVariant&) { ++activeUpdates; });
    for (QAction* item : submenu->actions()) {
        if (item->text() == QStringLiteral("Email")) {
            // The loop is left right after the trigger: the switch leads to a menu rebuild, and no
            // item of the old submenu should be touched after that.
            item->trigger();
            break;
        }
    }
    rig.settle();
    EXPECT_EQ(modes.activeMode().key, email.key);
    EXPECT_EQ(activeUpdates, 1);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("Email")});
    EXPECT_EQ(rig.menuTitles().at(6), QStringLiteral("Email (German)"));
}

TEST(AppDelegate, RebuildingTheMenuAtEachModeSwitchKeepsOneModeSubmenu) {
    AppDelegateRig rig;
    rig.launch();
    ModeManager& modes = rig.delegate->modeManager();
    const Mode first = modes.activeMode();
    const Mode email = modes.createMode(QStringLiteral("Email"));
    ASSERT_TRUE(modes.saveMode(email));
    rig.settle();

    for (int round = 0; round < 50; ++round) {
        // Even rounds choose Email and odd rounds the first mode, so consecutive rounds never ask
        // for the same one. Round 49 ends on the first mode.
        modes.setActiveMode(round % 2 == 0 ? email.key : first.key, true);
        rig.settle();
    }
    // Objects released with deleteLater go away only when their deferred delete event is handled.
    // Passing nullptr sends these events for every receiver, so submenus merely awaiting deletion
    // are not counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // findChildren searches the whole tree below the menu, so an old submenu still owned by it
    // would raise the count even if no menu line showed it.
    EXPECT_EQ(rig.delegate->menu().findChildren<QMenu*>().size(), 1)
        << "the submenus of earlier menus are gone";
}

TEST(AppDelegate, UpdaterItemOnlyWithAFeedAddress) {
    auto http = std::make_shared<RecordingHttpClient>();
    {
        AppDelegateRig rig(http);
        rig.launch();
        EXPECT_EQ(rig.delegate->updaterManager(), nullptr);
        EXPECT_FALSE(rig.menuTitles().contains(QStringLiteral("Check for Updates...")));
    }
    // Stored between the two rigs: the first launch finds no address and creates no updater
    // manager, the second finds one.
    UpdaterManager::updateFeedURL.write(QStringLiteral("https://updates.example.org/feed.json"));
    AppDelegateRig rig(http);
    rig.launch();
    ASSERT_NE(rig.delegate->updaterManager(), nullptr);
    const QStringList titles = rig.menuTitles();
    ASSERT_GE(titles.size(), 2);
    // Counted from the end, so the check does not depend on how many lines come before. With ten
    // titles this is index 8, and Quit is index 9.
    EXPECT_EQ(titles.at(titles.size() - 2), QStringLiteral("Check for Updates..."));
    EXPECT_EQ(titles.last(), QStringLiteral("Quit"));
}

TEST(AppDelegate, TheStatusImageAndSoundsFollowTheDictationState) {
    UserDefaults::standard().setValue(QStringLiteral("enableSoundEffects"), true);
    UserDefaults::standard().setValue(QStringLiteral("soundEffectVolume"), 0.25);
    AppDelegateRig rig;
    rig.launch();
    struct Step {
        RecordingState state;
        const char* image;
        std::size_t soundsSoFar;
    };
    // soundsSoFar is a running total, not a count per step. It rises to 1 at recording and to 2 at
    // complete; the other states must leave it alone. Processing and printing share one image.
    const Step steps[] = {
        {RecordingState::initializing, "IconLoading", 0}, {RecordingState::recording, "IconRecording", 1},
        {RecordingState::processing, "IconWorking", 1},   {RecordingState::printing, "IconWorking", 1},
        {RecordingState::complete, "IconComplete", 2},    {RecordingState::ready, "Icon", 2},
    };
    for (const Step& step : steps) {
        setState(rig, step.state);
        EXPECT_EQ(rig.delegate->statusIconName(), QString::fromLatin1(step.image))
            << recordingStateName(step.state).toStdString();
        EXPECT_EQ(rig.sounds->played.size(), step.soundsSoFar)
            << recordingStateName(step.state).toStdString();
    }
    ASSERT_EQ(rig.sounds->played.size(), 2U);
    // RIFF is the tag that opens a WAV file, so this shows that the player was handed real audio
    // data.
    EXPECT_TRUE(rig.sounds->played[0].data.startsWith("RIFF"));
    EXPECT_NE(rig.sounds->played[0].data, rig.sounds->played[1].data) << "two different sounds";
    EXPECT_FLOAT_EQ(rig.sounds->played[0].volume, 0.25f);

    // The same image is the same icon every time: its pixmaps are made and cached once.
    setState(rig, RecordingState::recording);
    // Separately built icons have different cache keys even when they look alike. An equal key
    // after passing through another image therefore shows that the icon was reused.
    const qint64 recordingIcon = rig.statusItem->icon().cacheKey();
    setState(rig, RecordingState::processing);
    setState(rig, RecordingState::recording);
    EXPECT_EQ(rig.statusItem->icon().cacheKey(), recordingIcon);

    // A menu rebuild shows the idle image whatever the state.
    setState(rig, RecordingState::recording);
    rig.delegate->buildContextMenu();
    EXPECT_EQ(rig.delegate->statusIconName(), QStringLiteral("Icon"));
}

// The sound setting is left unwritten at first, so a recording and a completion pass in silence.
// Storing it afterwards works from the next recording on, without another launch.
TEST(AppDelegate, NoSoundUntilSoundEffectsAreStored) {
    AppDelegateRig rig;
    rig.launch();
    setState(rig, RecordingState::recording);
    setState(rig, RecordingState::complete);
    EXPECT_TRUE(rig.sounds->played.empty());
    UserDefaults::standard().setValue(QStringLiteral("enableSoundEffects"), true);
    setState(rig, RecordingState::recording);
    ASSERT_EQ(rig.sounds->played.size(), 1U);
    EXPECT_FLOAT_EQ(rig.sounds->played[0].volume, 1.0f) << "a missing volume plays at 1.0";
}

TEST(AppDelegate, WithoutTheRecordingWindowTheIdleImageReturnsAfterCompletion) {
    // Written before the launch. With the recording window off, the completion image is replaced
    // by the idle one after idleIconDelayMs.
    AppSwitches::recordingViewEnabled.write(false);
    AppDelegateRig rig;
    rig.launch();
    setState(rig, RecordingState::complete);
    EXPECT_EQ(rig.delegate->statusIconName(), QStringLiteral("IconComplete"));
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return rig.delegate->statusIconName() == QStringLiteral("Icon"); },
                                   std::chrono::milliseconds(AppDelegate::idleIconDelayMs + 3000)));

    // A dictation that started meanwhile keeps its image.
    setState(rig, RecordingState::complete);
    // Follows the completion at once, well within the delay, so the return to the idle image is
    // still to come when recording begins.
    setState(rig, RecordingState::recording);
    // The condition is never true, so the call waits out its whole limit. The extra 500 ms carry
    // it past the moment at which the idle image would have returned.
    TestEnvironment::waitUntil([] { return false; },
                               std::chrono::milliseconds(AppDelegate::idleIconDelayMs + 500));
    EXPECT_EQ(rig.delegate->statusIconName(), QStringLiteral("IconRecording"));
}

// Leaves recordingViewEnabled unwritten and so relies on its default being on. The wait runs past
// the idle delay to show that no return to the idle image happens.
TEST(AppDelegate, WithTheRecordingWindowTheCompletionImageStays) {
    AppDelegateRig rig;
    rig.launch();
    setState(rig, RecordingState::complete);
    TestEnvironment::waitUntil([] { return false; },
                               std::chrono::milliseconds(AppDelegate::idleIconDelayMs + 500));
    EXPECT_EQ(rig.delegate->statusIconName(), QStringLiteral("IconComplete"));
}

TEST(AppDelegate, ClickModes) {
    AppDelegateRig rig;
    rig.launch();
    EXPECT_EQ(rig.statusItem->menu(), &rig.delegate->menu());

    AppSwitches::menubarClickStartsRecording.write(true);
    // The menu is checked straight after the post with no settling between, so the delegate has to
    // handle this event before postNotification returns.
    postNotification(AppEvent::menubarConfigurationChange);
    EXPECT_EQ(rig.statusItem->menu(), nullptr);

    LogCapture log;
    rig.statusItem->rightClick();
    ASSERT_EQ(rig.statusItem->poppedUp().size(), 1U);
    EXPECT_EQ(rig.statusItem->poppedUp()[0].menu, &rig.delegate->menu());
    // In this mode the menu is attached only while it is popped up: attachedMenu records what was
    // attached at that moment, and the next check finds nothing attached.
    EXPECT_EQ(rig.statusItem->poppedUp()[0].attachedMenu, &rig.delegate->menu());
    EXPECT_EQ(rig.statusItem->menu(), nullptr) << "detached again once the menu closed";
    EXPECT_FALSE(log.contains(QStringLiteral("Toggle recording menubar click")));

    rig.statusItem->leftClick();
    EXPECT_TRUE(log.contains(QStringLiteral("Toggle recording menubar click")));
    // Still the one popup from the right click: a left click starts the recording toggle and must
    // not open the menu as well.
    EXPECT_EQ(rig.statusItem->poppedUp().size(), 1U);

    AppSwitches::menubarClickStartsRecording.write(false);
    postNotification(AppEvent::menubarConfigurationChange);
    EXPECT_EQ(rig.statusItem->menu(), &rig.delegate->menu());
}

TEST(AppDelegate, TheModeSwitcherEventSwitchesTheNavigationShortcuts) {
    AppDelegateRig rig;
    rig.launch();
    const QStringList navigation{ShortcutName::navigateUp, ShortcutName::navigateDown,
                                 ShortcutName::actionSubmit};
    struct Case {
        QVariant object;
        bool shown;
    };
    // Only a QVariant holding the boolean true opens the switcher. Both 1 and "yes" would turn
    // into true through toBool, so those two cases show that the type counts too. A true precedes
    // each closing value, so that each one has an open switcher to close.
    const Case cases[] = {{QVariant(true), true}, {QVariant(false), false},
                          {QVariant(true), true}, {QVariant(), false},
                          {QVariant(true), true}, {QVariant(QStringLiteral("yes")), false},
                          {QVariant(true), true}, {QVariant(1), false}};
    for (const Case& c : cases) {
        postNotification(AppEvent::modeChangeShow, c.object);
        EXPECT_EQ(rig.delegate->applicationState().isModeChangeShown(), c.shown)
            << c.object.toString().toStdString();
        for (const QString& name : navigation) {
            EXPECT_EQ(rig.shortcuts->isEnabled(name), c.shown) << name.toStdString();
        }
    }
}

TEST(AppDelegate, ChangeModeKeyShowsTheSwitcherAndCancelKeyClosesIt) {
    AppDelegateRig rig;
    rig.launch();
    rig.shortcuts->press(ShortcutName::changeMode);
    rig.settle();
    EXPECT_TRUE(rig.windows.recordingWindowVisible);
    EXPECT_TRUE(rig.windows.firstShowChangeMode);
    EXPECT_TRUE(rig.delegate->applicationState().isModeChangeShown());
    // Cancel is off at launch and comes on with the window, since it is the key that closes the
    // switcher.
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording));

    rig.shortcuts->press(ShortcutName::cancelRecording);
    rig.settle();
    EXPECT_FALSE(rig.delegate->applicationState().isModeChangeShown());
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::navigateUp));
    EXPECT_TRUE(rig.windows.recordingWindowVisible) << "the key only closes the switcher";
}

// Follows two shortcuts through the life of the window. Ctrl+, works only while the window is up,
// the switcher is closed and no dictation runs; cancel works as long as the window is up. Once the
// window is gone both must be released, as other programs may use the same keys.
TEST(AppDelegate, TheKeysTheRecordingWindowShowsWorkWhileItShowsThem) {
    AppDelegateRig rig;
    rig.launch();
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::openSettings)) << "not before the window shows";
    rig.shortcuts->press(ShortcutName::changeMode);
    rig.settle();
    ASSERT_TRUE(rig.windows.recordingWindowVisible);
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::openSettings)) << "the switcher hides the hint";

    // Esc closes the switcher; the window now says "... or Ctrl+, to open Settings".
    rig.shortcuts->press(ShortcutName::cancelRecording);
    rig.settle();
    ASSERT_TRUE(rig.windows.recordingWindowVisible);
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::openSettings));
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording)) << "\"Close Esc\" is shown";
    EXPECT_EQ(rig.shortcuts->combination(ShortcutName::openSettings), KeyboardManager::openSettingsKey);
    EXPECT_EQ(KeyboardManager::openSettingsKey.displayText(), QStringLiteral("Ctrl+,"));

    rig.shortcuts->press(ShortcutName::openSettings);
    rig.settle();
    EXPECT_EQ(rig.windows.settingsOpens, 1);
    EXPECT_FALSE(rig.windows.recordingWindowVisible) << "the user went on to the settings";
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::openSettings));
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording)) << "both keys are the user's again";

    // Shown for a dictation, the hint goes at once and Ctrl+, with it.
    rig.delegate->showRecordingView(false);
    rig.settle();
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::openSettings));
    // The window stays open here, so only the settings key is given up and cancel remains for the
    // running dictation.
    rig.delegate->whisperState()->updateState(RecordingState::recording);
    rig.settle();
    EXPECT_FALSE(rig.shortcuts->isEnabled(ShortcutName::openSettings));
    EXPECT_TRUE(rig.shortcuts->isEnabled(ShortcutName::cancelRecording));
}

TEST(AppDelegate, HidingTheRecordingWindowBeforeOneExistsPostsNothing) {
    AppDelegateRig rig;
    rig.launch();
    int posted = 0;
    const Observation counting =
        observeNotificationScoped(AppEvent::modeChangeShow, [&](const QVariant&) { ++posted; });
    rig.delegate->hideRecordingView();
    rig.settle();
    EXPECT_EQ(posted, 0);
    // This show and the hide after it must add exactly one event between them. The argument false
    // asks for the window without the switcher, as the last check confirms.
    rig.delegate->showRecordingView(false);
    rig.delegate->hideRecordingView();
    rig.settle();
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(rig.windows.firstShowChangeMode);
}

TEST(AppDelegate, SettingsAndHistoryWindows) {
    AppDelegateRig rig;
    rig.launch();
    int presented = 0;
    const Observation counting =
        observeNotificationScoped(AppEvent::settingsPresented, [&](const QVariant&) { ++presented; });
    rig.delegate->openSettingsWindow();
    rig.delegate->openSettingsWindow();
    rig.delegate->openHistoryWindow();
    rig.settle();
    // Each request is passed on and announced, even when the settings were opened just before, so
    // two calls give two opens and two events.
    EXPECT_EQ(rig.windows.settingsOpens, 2);
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(rig.windows.historyOpens, 1);

    int closed = 0;
    const Observation closing =
        observeNotificationScoped(AppEvent::historyWindowClosed, [&](const QVariant&) { ++closed; });
    LogCapture log;
    // Called directly, as if the window had reported its closing. The event must have been
    // delivered by the time the call returns, because nothing settles the rig before the count is
    // read.
    rig.delegate->historyWindowClosed();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("History window close")));
}

} // namespace
