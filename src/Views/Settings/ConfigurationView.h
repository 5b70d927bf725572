#pragma once

// The "Configuration" page: the groups Keyboard, Application (with the desktop's accessibility
// switch when the page is given one) and Advanced features, and while
// "Advanced features shown" is on, App behaviour, App folder location and Text input. Every
// switch and picker stores its setting at once (see ConfigurationModel); the page follows
// changes made elsewhere. Main thread.

#include "Views/Settings/ConfigurationModel.h"
#include "Views/Settings/SettingsContext.h"

#include <QHash>
#include <QWidget>
#include <map>

class AccessibilityRow;
class AppFolderGroup;
class QComboBox;
class SettingsGroup;
class ShortcutRow;
class SwitchButton;

class ConfigurationView : public QWidget {
    Q_OBJECT
public:
    explicit ConfigurationView(const SettingsContext& context, QWidget* parent = nullptr);

    ConfigurationModel& model() { return model_; }
    SwitchButton* switchFor(ConfigurationModel::Switch which) const;
    // The groups on screen, top to bottom.
    QStringList shownGroupTitles() const;
    QComboBox* voiceModelDelayPicker() const { return voiceModelDelay_; }
    QComboBox* restoreDelayPicker() const { return restoreDelay_; }
    bool showsRestoreDelayRow() const;
    ShortcutRow* shortcutRow(const QString& name) const { return shortcutRows_.value(name); }
    AppFolderGroup* appFolderGroup() const { return appFolder_; }
    // None when the page was given no accessibility switch.
    AccessibilityRow* accessibilityRow() const { return accessibility_; }

private:
    SettingsGroup* keyboardGroup(const SettingsContext& context);
    SettingsGroup* applicationGroup(const SettingsContext& context);
    SettingsGroup* advancedFeaturesGroup();
    SettingsGroup* appBehaviourGroup();
    SettingsGroup* textInputGroup();
    QWidget* switchRow(ConfigurationModel::Switch which, const QString& label, const QString& info,
                       QWidget* marker = nullptr);
    SwitchButton* makeSwitch(ConfigurationModel::Switch which, const QString& label);
    void refresh();

    ConfigurationModel model_;
    std::map<ConfigurationModel::Switch, SwitchButton*> switches_;
    QHash<QString, ShortcutRow*> shortcutRows_;
    QList<SettingsGroup*> groups_;
    QList<SettingsGroup*> advancedGroups_;
    AppFolderGroup* appFolder_ = nullptr;
    AccessibilityRow* accessibility_ = nullptr;
    QComboBox* voiceModelDelay_ = nullptr;
    QComboBox* restoreDelay_ = nullptr;
    QWidget* restoreDelayRow_ = nullptr;
    QWidget* restoreDelayDivider_ = nullptr;
};
