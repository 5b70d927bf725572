#pragma once

// The models pane of the settings window: the user's own cloud models and the catalogue of one
// kind (voice or language, the window's flag in SettingsSelection), as cards, with the header
// card whose "Add Model" opens the custom-model sheet and the switch that lists experimental
// models too. It keeps no model data: the cards follow the manager's download state, and the
// list is rebuilt when the manager's custom lists change or a model's download state changes
// which catalogue models are listed (a deprecated model leaves once its file is gone).

#include "Models/Model.h"
#include "Views/ModelLibrary/ModelCreateView.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class HttpClient;

class ModelManager;
class QAbstractButton;
class QVBoxLayout;
class SettingsSelection;
class SwitchButton;

class ModelsView : public QWidget {
    Q_OBJECT
public:
    // `httpClient` (none: tests fail without a request) serves the custom-model sheet's connection test and
    // model listing.
    ModelsView(ModelManager& modelManager, SettingsSelection& selection, HttpClient* httpClient,
               QWidget* parent = nullptr);

    bool showExperimentalModels() const { return showExperimental_; }
    void setShowExperimentalModels(bool show);
    // The ids of the listed cards, in order: custom models first, then the catalogue's.
    QStringList listedModelIDs() const;
    QAbstractButton* addModelButton() const { return addModel_; }
    QAbstractButton* voiceSegment() const { return voice_; }
    QAbstractButton* languageSegment() const { return language_; }
    SwitchButton* experimentalSwitch() const { return experimentalSwitch_; }
    ModelCreateView* createSheet() const { return sheet_; }
    void openCreateSheet();

private:
    void rebuildIfChanged();
    void rebuild();
    std::vector<Model> customModels() const;
    std::vector<Model> catalogueModels() const;

    ModelManager& modelManager_;
    SettingsSelection& selection_;
    HttpClient* httpClient_;
    bool showExperimental_ = false;
    QVBoxLayout* cards_;
    QAbstractButton* addModel_;
    QAbstractButton* voice_;
    QAbstractButton* language_;
    SwitchButton* experimentalSwitch_;
    QPointer<ModelCreateView> sheet_;
    QStringList listed_;
};
