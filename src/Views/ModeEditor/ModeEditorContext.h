#pragma once

// What the mode editor's pages are given: the shared managers (not owned, outliving the pages)
// and the settings window's selection, through which an editor switches the window to the
// model library (setSelectedTabID("models"), then setShowVoiceModels()).

class ModeManager;
class ModelManager;
class SettingsSelection;

struct ModeEditorContext {
    ModelManager& modelManager;
    ModeManager& modeManager;
    SettingsSelection& selection;
};
