// The configuration page driven as a user would: every switch stores its key, and only when it
// changes; the advanced groups come and go; the delay pickers follow their stored values; the
// switches with a side effect have it once per change; the shortcut rows record and reset.

#include "Views/Settings/ConfigurationView.h"

#include "App/KeyboardManager.h"
#include "App/TextDelivery.h"
#include "App/WhisperState.h"
#include "Core/AppEvents.h"
#include "Core/AppSwitches.h"
#include "Modes/ModeManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/AccessibilityConsent.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Settings/AccessibilityRow.h"
#include "Views/Settings/ShortcutRow.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Switch = ConfigurationModel::Switch;

// The page takes its values from the stored settings, so the tests write what they need first and
// open the page afterwards. A page held in a test's local pointer is gone before the rig it works
// on.
class ConfigurationViewTest : public testing::Test {
protected:
    // Pending show and layout events are run once before the page is returned, so the tests click
    // on a page that is already laid out.
    std::unique_ptr<ConfigurationView> openPage() {
        auto page = std::make_unique<ConfigurationView>(settings.context());
        page->resize(700, 800);
        page->show();
        QApplication::processEvents();
        return page;
    }

    SettingsWindowRig settings;
};

TEST_F(ConfigurationViewTest, EverySwitchStoresItsKeyOnlyWhenItChanges) {
    // The advanced groups are brought up first, so that no switch in the table is hidden when it
    // is clicked.
    ConfigurationModel::showAdvancedFeatures.write(true);
    const auto page = openPage();
    struct Case {
        Switch which;
        const char* key;
        bool defaultValue;
    };
    // Each row gives a switch, the key it must store under and its default. The switch for the
    // advanced features is left out because it was just written, and the one for closing the
    // recording window because it depends on another switch and has its own test.
    const Case cases[] = {
        {Switch::pushToTalk, "pushToTalkEnabled", false},
        {Switch::launchOnLogin, "launchOnLogin", false},
        {Switch::errorLogging, "errorLoggingEnabled", false},
        {Switch::parlaMode, "parlaModeEnabled", false},
        {Switch::turboProcessing, "enableTurboProcessing", false},
        {Switch::showInDock, "showApplicationInDock", true},
        {Switch::menubarClickStartsRecording, "menubarClickStartsRecording", false},
        {Switch::recordingWindow, "recordingViewEnabled", true},
        {Switch::autoPaste, "autoPasteEnabled", true},
        {Switch::restoreClipboard, "restoreClipboardEnabled", false},
        {Switch::simulateKeypresses, "simulateKeypressesEnabled", false},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        SwitchButton* toggle = page->switchFor(c.which);
        ASSERT_NE(toggle, nullptr) << c.key;
        EXPECT_EQ(toggle->isChecked(), c.defaultValue) << c.key << " shows its default";
        // Checked before the click, while the switch shows its default: the value on screen must
        // come from the key's definition and not from a write made on opening.
        EXPECT_FALSE(UserDefaults::standard().contains(key))
            << c.key << " is not written by showing the page";

        // One click moves a switch from its default to the opposite with a single write. For
        // example, "showApplicationInDock" starts on, so the click stores false.
        EXPECT_EQ(SettingsWindowRig::writesOf(key, [&] { QTest::mouseClick(toggle, Qt::LeftButton); }), 1)
            << c.key;
        EXPECT_EQ(ConfigurationModel::key(c.which).read(), !c.defaultValue) << c.key;
        // The model is given the value the click has just stored, so no write may follow.
        EXPECT_EQ(SettingsWindowRig::writesOf(key, [&] { page->model().setValue(c.which, !c.defaultValue); }),
                  0)
            << c.key << ": the same value again is no change";

        // The value goes straight to the key, past the model, and the open page has to notice it.
        // This also puts the default back, so that one row's change does not reach the rows after
        // it.
        ConfigurationModel::key(c.which).write(c.defaultValue); // another writer
        QApplication::processEvents();
        EXPECT_EQ(toggle->isChecked(), c.defaultValue) << c.key << " follows the stored value";
    }
}

TEST_F(ConfigurationViewTest, TheAdvancedGroupsComeAndGoTogether) {
    const auto page = openPage();
    // The titles are compared as a list, so their order counts too. The switch for the advanced
    // groups belongs to a group that stays, or it could not be switched off again.
    EXPECT_EQ(page->shownGroupTitles(), (QStringList{"Keyboard", "Application", "Advanced features"}));
    QTest::mouseClick(page->switchFor(Switch::showAdvancedFeatures), Qt::LeftButton);
    EXPECT_EQ(page->shownGroupTitles(), (QStringList{"Keyboard", "Application", "Advanced features",
                                                     "App behaviour", "App folder location", "Text input"}));
    EXPECT_TRUE(ConfigurationModel::showAdvancedFeatures.read());
    QTest::mouseClick(page->switchFor(Switch::showAdvancedFeatures), Qt::LeftButton);
    EXPECT_EQ(page->shownGroupTitles().size(), 3);
    // findChildren also returns hidden widgets, so this shows that the button does not exist at
    // all, not merely that it is out of sight.
    const auto buttons = page->findChildren<QPushButton*>();
    EXPECT_TRUE(std::none_of(buttons.begin(), buttons.end(), [](const QPushButton* button) {
        return button->text() == QStringLiteral("Check for Updates...");
    })) << "without an updater there is no update row";
}

// Each case stores some delays, opens a page and compares what the pickers show with what is
// stored afterwards. The last two columns are the values read back, which are the defaults of 60
// and 0.75 seconds where nothing was stored.
TEST_F(ConfigurationViewTest, TheDelayPickersFollowTheirStoredValues) {
    struct Case {
        const char* what;
        std::optional<double> voiceStored;
        std::optional<double> restoreStored;
        bool restoreShown;
        const char* voiceShown;
        const char* restoreShownText; // nullptr: no option shown
        double voiceAfter;
        double restoreAfter;
    };
    // The two pickers treat a stored value that is no option differently. A voice delay of 45
    // shows "1 minute" but stays 45. A restore delay of 2.5 shows "1 second" and is stored as 1.0,
    // though only while its row is shown; with the row hidden it stays 2.5.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, true, "1 minute", "750 milliseconds", 60, 0.75},
        {"the first voice option", 10.0, std::nullopt, false, "10 seconds", nullptr, 10, 0.75},
        {"a voice delay that is no option", 45.0, std::nullopt, false, "1 minute", nullptr, 45, 0.75},
        {"a restore delay that is no option", std::nullopt, 2.5, true, "1 minute", "1 second", 60, 1.0},
        {"a restore delay while its row is hidden", std::nullopt, 2.5, false, "1 minute", nullptr, 60, 2.5},
        {"the default restore delay", std::nullopt, 0.75, true, "1 minute", "750 milliseconds", 60, 0.75},
    };
    for (const Case& c : cases) {
        // Both keys are cleared in every round, or a value from the case before would stand in for
        // "nothing stored".
        UserDefaults::standard().removeValue(QStringLiteral("voiceModelActiveDelay"));
        UserDefaults::standard().removeValue(QStringLiteral("restoreClipboardTimeDelay"));
        if (c.voiceStored) {
            WhisperStateSettings::voiceModelActiveDelay.write(*c.voiceStored);
        }
        if (c.restoreStored) {
            TextDelivery::restoreClipboardTimeDelay.write(*c.restoreStored);
        }
        ConfigurationModel::showAdvancedFeatures.write(true);
        // This setting alone decides whether the row with the restore delay is shown, so each case
        // sets it before the page is opened.
        TextDelivery::restoreClipboardEnabled.write(c.restoreShown);
        const auto page = openPage();
        EXPECT_EQ(page->voiceModelDelayPicker()->currentText(), QString::fromUtf8(c.voiceShown)) << c.what;
        EXPECT_EQ(page->showsRestoreDelayRow(), c.restoreShown) << c.what;
        // A hidden row has no expected text, and its picker is not looked at.
        if (c.restoreShownText) {
            EXPECT_EQ(page->restoreDelayPicker()->currentText(), QString::fromUtf8(c.restoreShownText))
                << c.what;
        }
        EXPECT_EQ(WhisperStateSettings::voiceModelActiveDelay.read(), c.voiceAfter) << c.what;
        EXPECT_EQ(TextDelivery::restoreClipboardTimeDelay.read(), c.restoreAfter) << c.what;
        // The voice delay's key may exist only where the case itself stored one. With nothing
        // stored, the picker shows "1 minute" and the key must still be absent.
        EXPECT_EQ(UserDefaults::standard().contains(QStringLiteral("voiceModelActiveDelay")),
                  c.voiceStored.has_value())
            << c.what << ": a matching delay is not written again";
    }
}

TEST_F(ConfigurationViewTest, ChoosingADelayStoresItsSecondsAndTheRowComesBackWithIt) {
    ConfigurationModel::showAdvancedFeatures.write(true);
    const auto page = openPage();
    // Setting the index from code does not emit activated, so the signal is sent by hand as a
    // user's choice would send it. Entry 6 is "30 minutes", stored in seconds: 30 * 60 = 1800.
    page->voiceModelDelayPicker()->setCurrentIndex(6);
    Q_EMIT page->voiceModelDelayPicker()->activated(6);
    EXPECT_EQ(WhisperStateSettings::voiceModelActiveDelay.read(), 1800.0) << "30 minutes";

    QTest::mouseClick(page->switchFor(Switch::restoreClipboard), Qt::LeftButton);
    ASSERT_TRUE(page->showsRestoreDelayRow());
    // Only the signal is sent here and the picker itself is not moved, so the index it carries
    // decides what is stored: entry 4 is 2.0 seconds.
    Q_EMIT page->restoreDelayPicker()->activated(4);
    EXPECT_EQ(TextDelivery::restoreClipboardTimeDelay.read(), 2.0);
    QTest::mouseClick(page->switchFor(Switch::restoreClipboard), Qt::LeftButton);
    EXPECT_FALSE(page->showsRestoreDelayRow());
    QTest::mouseClick(page->switchFor(Switch::restoreClipboard), Qt::LeftButton);
    // The row was hidden and shown again in between, so the text has to come from the stored 2.0
    // seconds.
    EXPECT_EQ(page->restoreDelayPicker()->currentText(), QStringLiteral("2 seconds"));

    // A second page, opened while the first still exists, starts from the stored value and not
    // from the first page's state.
    const auto again = openPage();
    EXPECT_EQ(again->voiceModelDelayPicker()->currentText(), QStringLiteral("30 minutes"));
}

TEST_F(ConfigurationViewTest, SwitchesWithASideEffectHaveItOncePerRealChange) {
    ConfigurationModel::showAdvancedFeatures.write(true);
    const auto page = openPage();
    // The rig's double for the login registration: it holds the state and counts how often it was
    // set, so a needless call shows up even when it changes nothing.
    RecordingLaunchOnLogin& login = *settings.rig.launchOnLogin;

    QTest::mouseClick(page->switchFor(Switch::launchOnLogin), Qt::LeftButton);
    EXPECT_TRUE(login.enabled);
    EXPECT_EQ(login.setCount, 1);
    QTest::mouseClick(page->switchFor(Switch::launchOnLogin), Qt::LeftButton);
    EXPECT_FALSE(login.enabled);
    EXPECT_EQ(login.setCount, 2);
    // The double is changed behind the page's back while the stored switch is off. The next click
    // is a real change of the switch, but the registration already has the wanted state, so the
    // count stays at 2.
    login.enabled = true; // registered by other means: switching on leaves it be
    QTest::mouseClick(page->switchFor(Switch::launchOnLogin), Qt::LeftButton);
    EXPECT_EQ(login.setCount, 2);

    int menuChanges = 0;
    // Observed from before the clicks, so that switching on and switching off each count once, two
    // in all.
    const Observation observed = observeNotificationScoped(AppEvent::menubarConfigurationChange,
                                                           [&](const QVariant&) { ++menuChanges; });
    QTest::mouseClick(page->switchFor(Switch::menubarClickStartsRecording), Qt::LeftButton);
    QTest::mouseClick(page->switchFor(Switch::menubarClickStartsRecording), Qt::LeftButton);
    EXPECT_EQ(menuChanges, 2);

    ModeManager& modes = settings.rig.delegate->modeManager();
    // The modes are asked for on every call, since the switch adds and removes one of them. They
    // are kept in a local so that begin and end belong to the same list.
    const auto hasParla = [&] {
        const auto list = modes.modes();
        return std::any_of(list.begin(), list.end(),
                           [&](const Mode& mode) { return mode.key == modes.parlaModeKey(); });
    };
    QTest::mouseClick(page->switchFor(Switch::parlaMode), Qt::LeftButton);
    EXPECT_TRUE(hasParla());
    QTest::mouseClick(page->switchFor(Switch::parlaMode), Qt::LeftButton);
    EXPECT_FALSE(hasParla());
}

TEST_F(ConfigurationViewTest, TheCloseSwitchIsInoperableWithoutTheRecordingWindowAndKeepsItsValue) {
    ConfigurationModel::showAdvancedFeatures.write(true);
    // Both values are stored before the page opens: the close switch is on, but the recording
    // window it depends on is off.
    AppSwitches::closeRecordingViewEnabled.write(true);
    AppSwitches::recordingViewEnabled.write(false);
    const auto page = openPage();
    SwitchButton* close = page->switchFor(Switch::closeRecordingWindow);
    EXPECT_TRUE(close->isChecked());
    EXPECT_FALSE(close->isEnabled());
    // A click on a disabled switch must not reach the stored value, which stays true for when the
    // window is switched on again.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(AppSwitches::closeRecordingViewEnabled.read());
    // The close switch that was already fetched must become usable in place, without opening the
    // page again.
    QTest::mouseClick(page->switchFor(Switch::recordingWindow), Qt::LeftButton);
    EXPECT_TRUE(close->isEnabled());
}

TEST_F(ConfigurationViewTest, ResetRestoresOneShortcutAndRefreshesTheTexts) {
    ShortcutRegistry& registry = settings.rig.delegate->shortcutRegistry();
    KeyboardManager& keyboard = settings.rig.delegate->keyboardManager();
    // Two shortcuts get the same combination, one that differs from the default of the shortcut to
    // be reset. A reset that touched more than its own row would show in the other one.
    const KeyCombination other{15, KeyCombination::controlMask | KeyCombination::optionMask};
    registry.setCombination(ShortcutName::cancelRecording, other);
    registry.setCombination(ShortcutName::toggleRecording, other);
    // The registry was written directly, so the texts are brought up to date by hand before the
    // page opens. As the spy is set up only afterwards, it counts the refresh caused by the reset
    // and not this one.
    keyboard.updateShortcutDescriptions();
    const auto page = openPage();
    QSignalSpy refreshed(&keyboard, &KeyboardManager::shortcutDescriptionsChanged);

    QTest::mouseClick(page->shortcutRow(ShortcutName::cancelRecording)->resetButton(), Qt::LeftButton);
    EXPECT_EQ(registry.combination(ShortcutName::cancelRecording), KeyboardManager::defaultCancelRecording);
    EXPECT_EQ(registry.combination(ShortcutName::toggleRecording), other) << "the other rows are untouched";
    // The new combination has to arrive in three places: the registry, the keyboard manager's
    // description and the row's recorder.
    EXPECT_EQ(keyboard.cancelShortcutDescription(), QStringLiteral("Esc"));
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(page->shortcutRow(ShortcutName::cancelRecording)->recorder()->shownText(),
              QStringLiteral("Esc"));
}

TEST_F(ConfigurationViewTest, ARecordedChordIsStoredAndAHeldOneRefusedWithItsReason) {
    // The double is told that this combination is taken before anything is recorded. Alt+Space,
    // pressed below, is turned into exactly this one: key 49 with the option modifier.
    settings.rig.shortcuts->holdElsewhere(KeyCombination{49, KeyCombination::optionMask});
    const auto page = openPage();
    ShortcutRow* row = page->shortcutRow(ShortcutName::toggleRecording);
    ShortcutRecorderView* recorder = row->recorder();
    KeyboardManager& keyboard = settings.rig.delegate->keyboardManager();
    // Read from the registry at each call. The result may hold no combination, which is how a
    // cleared shortcut appears at the end of the test.
    const auto stored = [&] {
        return settings.rig.delegate->shortcutRegistry().combination(ShortcutName::toggleRecording);
    };

    // The recorder takes keys only once its button has been clicked, and they go to that button.
    // Recording ends with each attempt, whether it is accepted, refused or cancelled, so every
    // further attempt starts with a click.
    QTest::mouseClick(recorder->button(), Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder->button(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(row->message(),
              QStringLiteral("Alt+Space is held by another program. Choose another shortcut."));
    EXPECT_EQ(stored(), KeyboardManager::defaultToggleRecording) << "never stored as if it worked";

    QTest::mouseClick(recorder->button(), Qt::LeftButton);
    // Pressing Ctrl on its own must not end the recording, because a chord begins with its
    // modifiers.
    QTest::keyClick(recorder->button(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(recorder->isRecording()) << "a modifier alone is waited past";
    QTest::keyClick(recorder->button(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    // The expected form of Ctrl+Alt+R: Ctrl becomes the control mask, Alt the option mask and R
    // the key code 15.
    const KeyCombination chord{15, KeyCombination::controlMask | KeyCombination::optionMask};
    EXPECT_EQ(stored(), chord);
    EXPECT_EQ(recorder->shownText(), QStringLiteral("Ctrl+Alt+R"));
    EXPECT_EQ(keyboard.toggleShortcutDescription(), QStringLiteral("Ctrl+Alt+R"));
    // A chord that was accepted also clears the reason left by the refusal before it.
    EXPECT_TRUE(row->message().isEmpty());

    QTest::mouseClick(recorder->button(), Qt::LeftButton);
    // Escape pressed alone while recording is not taken as a new shortcut; the chord stored before
    // it stays.
    QTest::keyClick(recorder->button(), Qt::Key_Escape);
    EXPECT_EQ(stored(), chord) << "Escape cancels";
    QTest::mouseClick(recorder->clearButton(), Qt::LeftButton);
    // Clearing leaves no combination at all, unlike a reset, which brings back the default.
    EXPECT_FALSE(stored());
    EXPECT_EQ(recorder->shownText(), QStringLiteral("Record Shortcut"));
}

// The page speaks of what this desktop has: the login session, the tray icon, the task bar.
TEST_F(ConfigurationViewTest, TheTextsNameWhatThisDesktopHas) {
    // With the advanced groups and the restore delay's row on the page, their texts are among
    // those collected below.
    ConfigurationModel::showAdvancedFeatures.write(true);
    TextDelivery::restoreClipboardEnabled.write(true);
    const auto page = openPage();
    QStringList texts;
    // The search goes through the whole widget tree. The texts behind the info buttons are asked
    // of the buttons themselves, so both kinds end up in one list.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const InfoButtonView* info : page->findChildren<InfoButtonView*>()) {
        texts << info->infoText();
    }
    // The word boundaries keep longer words out of it: "Dock" is found, "docked" is not. The
    // optional space finds both "menubar" and "menu bar", in capitals or not.
    const QRegularExpression otherDesktop(QStringLiteral("\\bMac\\b|macOS|\\bDock\\b|menu ?bar"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : std::as_const(texts)) {
        EXPECT_FALSE(otherDesktop.match(text).hasMatch()) << text.toStdString();
    }
    const struct {
        Switch which;
        const char* label;
        const char* infoSays;
    } rows[] = {
        {Switch::launchOnLogin, "Launch on login", "will start when you log in."},
        {Switch::showInDock, "Show in the task bar", "task bar"},
        {Switch::menubarClickStartsRecording, "Start Recording on Tray Icon Click", "tray icon"},
        {Switch::errorLogging, "Error logging", "otherwise they are only logged"},
    };
    for (const auto& row : rows) {
        SwitchButton* toggle = page->switchFor(row.which);
        ASSERT_NE(toggle, nullptr) << row.label;
        EXPECT_EQ(toggle->accessibleName(), QString::fromUtf8(row.label));
        // The info button is looked for under the switch's own parent, and exactly one must be
        // there. If several rows shared a parent, the text could not be matched to its switch.
        const auto infos = toggle->parentWidget()->findChildren<InfoButtonView*>();
        ASSERT_EQ(infos.size(), 1) << row.label;
        EXPECT_TRUE(infos.first()->infoText().contains(QString::fromUtf8(row.infoSays)))
            << infos.first()->infoText().toStdString();
    }
}

// The desktop's accessibility switch, in the onboarding's words: its state read back from the
// desktop each time the page shows, the fixed action run once per switch-on, a failure said.
TEST_F(ConfigurationViewTest, TheAccessibilitySwitchShowsTheDesktopsStateAndTurnsItOn) {
    EXPECT_EQ(openPage()->accessibilityRow(), nullptr) << "not offered without the desktop's switch";

    // The callbacks below capture these locals by reference. They are declared before the page, so
    // they are destroyed after it and remain valid for as long as the page can call them.
    std::optional<bool> desktop = false;
    std::optional<QString> refusal;
    int runs = 0;
    SettingsContext context = settings.context();
    context.accessibilityState = [&] { return desktop; };
    // Every attempt is counted before it may be refused, so failed runs show in the count too.
    // Only a run without a refusal changes the desktop's state.
    context.turnOnAccessibility = [&]() -> Result<void, QString> {
        ++runs;
        if (refusal) {
            return fail(*refusal);
        }
        desktop = true;
        return {};
    };
    ConfigurationView page(context);
    page.show();
    AccessibilityRow* row = page.accessibilityRow();
    ASSERT_NE(row, nullptr);
    SwitchButton* toggle = row->switchButton();
    EXPECT_EQ(toggle->accessibleName(), AccessibilityConsent::title);
    EXPECT_EQ(row->consent(), AccessibilityConsent::consent);
    // isVisible is true only when the parents are shown as well, so the label is looked for after
    // page.show().
    const auto labels = row->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == AccessibilityConsent::consent && label->isVisible();
    })) << "the consent is shown, not only told on request";
    EXPECT_FALSE(toggle->isChecked());

    // The action runs but fails, so the desktop's state is still off. The switch must go back to
    // that state instead of staying where the click put it, and the reason is added to the row's
    // message.
    refusal = QStringLiteral("gsettings is not installed");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(
        row->failure(),
        QStringLiteral("The accessibility service could not be switched on: gsettings is not installed"));

    // The second attempt succeeds: the switch shows the new state, locks, and the earlier failure
    // disappears.
    refusal.reset();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(toggle->isEnabled()) << "it is switched off in the desktop's settings, not here";
    EXPECT_TRUE(row->failure().isEmpty());

    // Switched off on the desktop while the window was hidden: read back when it shows again.
    desktop = false;
    // Setting the variable alone tells the page nothing, so it is hidden and shown to make it ask
    // again. The switch must be unlocked as well, so that it can be used once more.
    page.hide();
    page.show();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(runs, 2) << "showing the page runs nothing";
}

} // namespace
