#pragma once

// What the mode editor's pages are given: the shared managers (not owned, outliving the pages),
// the settings window's selection, through which an editor switches the window to the model
// library (setSelectedTabID("models"), then setShowVoiceModels()), and how the download prompt
// of a model opens (the application's one window per model).

#include <functional>

class ModeManager;
class ModelManager;
class SettingsSelection;
struct Model;

struct ModeEditorContext {
    ModelManager& modelManager;
    ModeManager& modeManager;
    SettingsSelection& selection;
    std::function<void(const Model&)> showModelDownload = {};
};
