#pragma once

// Which page the settings window shows, and whether the model library lists voice or language
// models. Other pages switch the window by writing a tab's id (the mode editor writes "models"
// to open the model library). The title is the selected page's name; an id no page carries
// shows the Modes page's name. Lives as long as the window; starts on "modes" and voice models.

#include "Views/Kit/SettingsViewTab.h"

#include <QObject>

class SettingsSelection : public QObject {
    Q_OBJECT
public:
    explicit SettingsSelection(bool showVoiceModels = true, QObject* parent = nullptr)
        : QObject(parent), showVoiceModels_(showVoiceModels) {}

    const QString& selectedTabID() const { return selectedTabID_; }
    const SettingsViewTab& selectedTab() const { return SettingsViewTab::tabWithID(selectedTabID_); }
    QString title() const { return selectedTab().name; }
    void setSelectedTabID(const QString& id) {
        if (id != selectedTabID_) {
            selectedTabID_ = id;
            Q_EMIT selectedTabIDChanged(id);
        }
    }

    bool showVoiceModels() const { return showVoiceModels_; }
    void setShowVoiceModels(bool show) {
        if (show != showVoiceModels_) {
            showVoiceModels_ = show;
            Q_EMIT showVoiceModelsChanged(show);
        }
    }

Q_SIGNALS:
    void selectedTabIDChanged(const QString& id);
    void showVoiceModelsChanged(bool show);

private:
    QString selectedTabID_ = SettingsViewTab::modes().id;
    bool showVoiceModels_;
};
