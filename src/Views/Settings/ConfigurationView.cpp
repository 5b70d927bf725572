/*
 * Builds the page's groups once and keeps them in step with the model. A user's click goes from
 * the widget to the model, which stores it; the model's changed() then runs refresh(), which sets
 * the state of the switches, pickers and optional rows again from the model. Groups and rows that
 * do not apply are hidden, not removed, so their widgets and connections last as long as the page.
 * refresh() uses widgets made by the group builders, so it can run only after all groups exist.
 */
#include "Views/Settings/ConfigurationView.h"

#include "App/KeyboardManager.h"
#include "App/UpdaterManager.h"
#include "Views/Kit/AppearingWidget.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Kit/WheelNeedsFocus.h"
#include "Views/Settings/AccessibilityRow.h"
#include "Views/Settings/AppFolderGroup.h"
#include "Views/Settings/ShortcutRow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using Switch = ConfigurationModel::Switch;

namespace {

// Each title is used twice: on the shortcut's own row and in the lists handed to the other two
// rows.
const QString toggleTitle = QStringLiteral("Toggle Recording Shortcut");
const QString cancelTitle = QStringLiteral("Cancel Recording Shortcut");
const QString changeModeTitle = QStringLiteral("Change mode Shortcut");

// Adds the items in the order of the options, so an item's index is also its option's index. The
// activated handlers and indexOf rely on this; sorting the items or adding an extra one would
// select the wrong delay.
QComboBox* delayPicker(const std::vector<TimeDelay>& options, int width, const QString& name) {
    auto* picker = new QComboBox;
    WheelNeedsFocus::apply(picker);
    for (const TimeDelay& option : options) {
        picker->addItem(option.label);
    }
    picker->setFixedWidth(width);
    picker->setAccessibleName(name);
    return picker;
}

// Gives the position of the option in the list, or -1 when there is no option or it is not in the
// list. QComboBox takes -1 as "nothing selected", so the picker then shows no delay instead of a
// wrong one.
int indexOf(const std::vector<TimeDelay>& options, const std::optional<TimeDelay>& option) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (option && options[i] == *option) {
            return int(i);
        }
    }
    return -1;
}

} // namespace

ConfigurationView::ConfigurationView(const SettingsContext& context, QWidget* parent)
    : QWidget(parent), model_(context.keyboardManager, context.modeManager, context.launchOnLogin) {
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The order of groups_ is the order on screen. The advanced groups are also kept in a list of
    // their own, which refresh() shows or hides as a whole.
    groups_ << keyboardGroup(context) << applicationGroup(context) << advancedFeaturesGroup();
    appFolder_ = new AppFolderGroup(context.moveAppFolder, context.desktop);
    advancedGroups_ << appBehaviourGroup() << appFolder_ << textInputGroup();
    groups_ << advancedGroups_;
    for (SettingsGroup* group : std::as_const(groups_)) {
        layout->addWidget(group);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SettingsScrollView(stack));
    // Connected after the groups are built, since refresh() uses the restore-delay row and its
    // divider without a null check. The call that follows gives the switches their first state;
    // until then they do not show the stored values.
    connect(&model_, &ConfigurationModel::changed, this, &ConfigurationView::refresh);
    refresh();
}

// Null for a switch that has not been built.
SwitchButton* ConfigurationView::switchFor(Switch which) const {
    const auto found = switches_.find(which);
    return found == switches_.end() ? nullptr : found->second;
}

QStringList ConfigurationView::shownGroupTitles() const {
    QStringList titles;
    for (const SettingsGroup* group : groups_) {
        // isHidden() tells whether the group itself was hidden, while isVisible() would be false
        // for every group as long as the window is not open. The titles are therefore right before
        // the page is first shown.
        if (!group->isHidden()) {
            titles << group->title();
        }
    }
    return titles;
}

// Looks at the row alone, not at its group: with the advanced features off and the clipboard
// restore on, this is still true although the whole group is hidden.
bool ConfigurationView::showsRestoreDelayRow() const {
    return restoreDelayRow_ && !restoreDelayRow_->isHidden();
}

// Registers the switch so that refresh() sets its state; it gets none here. There is room for one
// switch per setting: a second one would take the first one's place in the map and the first would
// no longer be refreshed.
SwitchButton* ConfigurationView::makeSwitch(Switch which, const QString& label) {
    auto* toggle = new SwitchButton(label);
    switches_[which] = toggle;
    connect(toggle, &QAbstractButton::toggled, this, [this, which](bool on) { model_.setValue(which, on); });
    return toggle;
}

// The marker stands before the flexible space and so stays beside the label, while the switch and
// the info button are pushed to the far end.
QWidget* ConfigurationView::switchRow(Switch which, const QString& label, const QString& info,
                                      QWidget* marker) {
    QWidget* toggle = makeSwitch(which, label);
    if (marker) {
        return SettingsRow::make({SettingsRow::label(label), marker, SettingsRow::flexibleSpace, toggle,
                                  new InfoButtonView(info)});
    }
    return SettingsRow::make(
        {SettingsRow::label(label), SettingsRow::flexibleSpace, toggle, new InfoButtonView(info)});
}

SettingsGroup* ConfigurationView::keyboardGroup(const SettingsContext& context) {
    auto* group = new SettingsGroup(QStringLiteral("Keyboard"));
    KeyboardManager& keyboard = context.keyboardManager;
    // Lists the shortcuts other than the row's own. The row for cancelling, for example, gets the
    // ones for toggling a recording and for changing the mode, each with its title.
    const auto others = [](const QString& except) {
        std::vector<ShortcutRecorder::OtherShortcut> list;
        for (const auto& [name, title] : {std::pair{ShortcutName::toggleRecording, toggleTitle},
                                          std::pair{ShortcutName::cancelRecording, cancelTitle},
                                          std::pair{ShortcutName::changeMode, changeModeTitle}}) {
            if (name != except) {
                list.push_back({name, title});
            }
        }
        return list;
    };
    const auto addShortcut = [&](ShortcutRow::Description description) {
        // Copied before the description is moved into the row, because the name is still needed
        // for the list of others and as the key in shortcutRows_.
        const QString name = description.name;
        auto* row = new ShortcutRow(keyboard, std::move(description), others(name));
        shortcutRows_.insert(name, row);
        group->addRow(row);
    };
    addShortcut({toggleTitle, ShortcutName::toggleRecording,
                 QStringLiteral("Reset the toggle recording shortcut to it's default, ") +
                     KeyboardManager::defaultToggleRecording.displayText(),
                 QStringLiteral("This shortcut starts or stops a recording when pressed."),
                 [this] { model_.resetToggleRecordingShortcut(); }});
    group->addDivider();
    group->addRow(switchRow(
        Switch::pushToTalk, QStringLiteral("Push to Talk"),
        QStringLiteral("When enabled, you can hold the shortcut down and release when finished recording. "
                       "Toggling the recording will still work the same but you will have to press the keys "
                       "quickly.")));
    group->addDivider();
    addShortcut({cancelTitle, ShortcutName::cancelRecording,
                 QStringLiteral("Reset the cancel shortcut to it's default, Escape"),
                 QStringLiteral("This shortcut cancels the recording when pressed, if not recording, the "
                                "shortcut is disabled."),
                 [this] { model_.resetCancelRecordingShortcut(); }});
    group->addDivider();
    addShortcut({changeModeTitle, ShortcutName::changeMode,
                 QStringLiteral("Reset the change mode shortcut to it's default."),
                 QStringLiteral("This shortcut activates the change mode window when pressed."),
                 [this] { model_.resetChangeModeShortcut(); }});
    return group;
}

SettingsGroup* ConfigurationView::applicationGroup(const SettingsContext& context) {
    auto* group = new SettingsGroup(QStringLiteral("Application"));
    // Without an updater the row is left out together with its divider, so the group starts with
    // "Launch on login". The updater is also the context object of the connection, which therefore
    // ends when the updater is destroyed.
    if (UpdaterManager* updater = context.updaterManager) {
        auto* check = new QPushButton(QStringLiteral("Check for Updates..."));
        connect(check, &QPushButton::clicked, updater, [updater] { updater->checkForUpdates(); });
        group->addRow(SettingsRow::make(
            {SettingsRow::label(QStringLiteral("Update application")), SettingsRow::flexibleSpace, check}));
        group->addDivider();
    }
    group->addRow(switchRow(Switch::launchOnLogin, QStringLiteral("Launch on login"),
                            QStringLiteral("If enabled, the Application will start when you log in.")));
    group->addDivider();
    group->addRow(
        switchRow(Switch::errorLogging, QStringLiteral("Error logging"),
                  QStringLiteral("If enabled, errors you encounter will be automatically recorded to "
                                 "assist with fixing the issue. They are sent to an error tracker only "
                                 "when its address was set when parlavinetto was built; otherwise they "
                                 "are only logged.")));
    group->addDivider();
    // The row needs both the state and the action to change it; with only one of them it is left
    // out and accessibility_ stays null. The divider belongs to the branch, as two dividers would
    // otherwise meet.
    if (context.accessibilityState && context.turnOnAccessibility) {
        accessibility_ = new AccessibilityRow(context.accessibilityState, context.turnOnAccessibility);
        group->addRow(accessibility_);
        group->addDivider();
    }
    group->addRow(
        switchRow(Switch::parlaMode, QStringLiteral("Enable Parla mode"),
                  QStringLiteral("Warning this is an Experimental feature. Enables a mode that pulls "
                                 "context from your screen and uses it to assume the format your "
                                 "dictated message will be transformed into."),
                  experimentalMarker()));
    return group;
}

// This group is not one of advancedGroups_: it holds the switch that brings those groups back, so
// it has to stay on screen when they are hidden.
SettingsGroup* ConfigurationView::advancedFeaturesGroup() {
    auto* group = new SettingsGroup(QStringLiteral("Advanced features"));
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Advanced features shown")), SettingsRow::flexibleSpace,
         makeSwitch(Switch::showAdvancedFeatures, QStringLiteral("Advanced features shown"))}));
    return group;
}

SettingsGroup* ConfigurationView::appBehaviourGroup() {
    auto* group = new SettingsGroup(QStringLiteral("App behaviour"));
    group->addRow(switchRow(
        Switch::turboProcessing, QStringLiteral("Turbo processing"),
        QStringLiteral(
            "If enabled, silence will be removed from your recordings before processing. For long "
            "recordings with a lot of silence, this significantly improves processing times.\n\nThis "
            "is an experimental feature. Expect some instability and accuracy issues."),
        experimentalMarker()));
    group->addDivider();
    group->addRow(
        switchRow(Switch::showInDock, QStringLiteral("Show in the task bar"),
                  QStringLiteral("On this desktop the Application lives in the tray: it has no entry of "
                                 "its own in the task bar, and each of its windows shows there while it "
                                 "is open, whether this is enabled or not.")));
    group->addDivider();
    group->addRow(
        switchRow(Switch::menubarClickStartsRecording, QStringLiteral("Start Recording on Tray Icon Click"),
                  QStringLiteral("If enabled, left clicking the tray icon will start a new recording")));
    group->addDivider();
    group->addRow(
        switchRow(Switch::recordingWindow, QStringLiteral("Recording window enabled"),
                  QStringLiteral("If enabled, a window displaying a visualization of the audio waves "
                                 "being received will be displayed while recording.\n\n It is highly "
                                 "recommended to leave this enabled.")));
    group->addDivider();
    group->addRow(
        switchRow(Switch::closeRecordingWindow, QStringLiteral("Close recording window automatically"),
                  QStringLiteral("If enabled, when your dictation is complete, the recording window will "
                                 "be automatically closed.")));
    group->addDivider();

    voiceModelDelay_ = delayPicker(TimeDelay::voiceModelActiveDelayOptions(), 125,
                                   QStringLiteral("Voice model active duration"));
    // The row is wrapped in a widget that signals when it comes on screen, which is when the model
    // looks up the stored delay.
    auto* row = new AppearingWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(
        SettingsRow::make({SettingsRow::label(QStringLiteral("Voice model active duration")),
                           SettingsRow::flexibleSpace, voiceModelDelay_,
                           new InfoButtonView(QStringLiteral(
                               "How many minutes should the Voice model be kept loaded and ready."))}));
    // The explicit refresh() is needed. If the stored delay is an option other than the selected
    // one, the model changes its selection but has nothing to write, so no changed() follows and
    // the picker would keep showing the old option.
    connect(row, &AppearingWidget::appeared, this, [this] {
        model_.voiceModelDelayAppeared();
        refresh();
    });
    // activated comes only from a choice by the user, not from setCurrentIndex(), so refresh()
    // setting the picker does not count as a choice.
    connect(voiceModelDelay_, &QComboBox::activated, this, [this](int index) {
        model_.chooseVoiceModelDelay(TimeDelay::voiceModelActiveDelayOptions()[std::size_t(index)]);
    });
    group->addRow(row);
    return group;
}

SettingsGroup* ConfigurationView::textInputGroup() {
    auto* group = new SettingsGroup(QStringLiteral("Text input"));
    group->addRow(
        switchRow(Switch::autoPaste, QStringLiteral("Paste result text"),
                  QStringLiteral("If enabled, the results of your dictation will be automatically pasted "
                                 "into the focused text input when your dictation completes.")));
    group->addDivider();
    group->addRow(switchRow(
        Switch::restoreClipboard, QStringLiteral("Restore clipboard after paste"),
        QStringLiteral(
            "If enabled, your clipboard will be set back to its original state after results have been "
            "pasted.\n\nNote that timings lower than 1 seconds are subject to not working and should be "
            "considered experimental. This is due to delays on the desktop between triggering paste and "
            "when the text is actually pasted.")));
    // Kept in a member so that refresh() can hide it with the row below. If only the row were
    // hidden, this divider and the next one would lie directly on each other.
    restoreDelayDivider_ = new RowDivider;
    group->card()->contentLayout()->addWidget(restoreDelayDivider_);
    restoreDelay_ = delayPicker(TimeDelay::restoreClipboardDelayOptions(), 150,
                                QStringLiteral("Restore clipboard delay (seconds)"));
    auto* row = new AppearingWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(
        SettingsRow::make({SettingsRow::label(QStringLiteral("Restore clipboard delay (seconds)")),
                           SettingsRow::flexibleSpace, restoreDelay_,
                           new InfoButtonView(QStringLiteral(
                               "Select the amount of seconds to wait until your clipboard will be set "
                               "back to its original state."))}));
    // A stored delay that matches no option is replaced here, when the row comes on screen, and
    // not while the row is hidden.
    connect(row, &AppearingWidget::appeared, this, [this] {
        model_.restoreDelayAppeared();
        refresh();
    });
    connect(restoreDelay_, &QComboBox::activated, this, [this](int index) {
        model_.chooseRestoreDelay(TimeDelay::restoreClipboardDelayOptions()[std::size_t(index)]);
    });
    restoreDelayRow_ = row;
    group->addRow(row);
    group->addDivider();
    group->addRow(switchRow(
        Switch::simulateKeypresses, QStringLiteral("Simulate keypresses"),
        QStringLiteral(
            "Warning this is an Experimental feature, only Standard US QWERTY layout keyboards are "
            "supported\n\nIf enabled, instead of pasting the clipboard, the application will simulate "
            "key presses from your keyboard and text will stream from your cursor."),
        experimentalMarker()));
    return group;
}

// Copies the model's state to the widgets and stores nothing. It also runs in the middle of a
// user's change, when the write inside setValue() is reported, so it has to bear being called
// again at any time after construction.
void ConfigurationView::refresh() {
    for (const auto& [which, toggle] : switches_) {
        // setChecked() emits toggled when the state changes, which would call setValue() again
        // from within the refresh.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(model_.value(which));
    }
    // With the recording window off, the switch for closing it is greyed out but keeps showing its
    // stored value, which applies again once the window is turned on.
    if (SwitchButton* close = switchFor(Switch::closeRecordingWindow)) {
        close->setEnabled(model_.isCloseRecordingWindowOperable());
    }
    const bool advanced = model_.value(Switch::showAdvancedFeatures);
    for (SettingsGroup* group : std::as_const(advancedGroups_)) {
        group->setVisible(advanced);
    }
    // The divider and the row follow the same setting and have to change together.
    restoreDelayDivider_->setVisible(model_.showsRestoreDelay());
    restoreDelayRow_->setVisible(model_.showsRestoreDelay());
    {
        const QSignalBlocker quiet(voiceModelDelay_);
        // Shown from the model's selection, so a stored delay that is no option still shows as the
        // one the model selected.
        voiceModelDelay_->setCurrentIndex(
            indexOf(TimeDelay::voiceModelActiveDelayOptions(), model_.selectedVoiceModelDelay()));
    }
    {
        const QSignalBlocker quiet(restoreDelay_);
        // Shown from the store, in contrast to the picker above: a stored delay that is no option
        // gives -1 and an empty picker until the row comes on screen and the model replaces it.
        restoreDelay_->setCurrentIndex(
            indexOf(TimeDelay::restoreClipboardDelayOptions(), model_.storedRestoreDelay()));
    }
}
