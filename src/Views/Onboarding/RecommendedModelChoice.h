#pragma once

// Makes the model page's recommended speech model the active mode's as soon as its file is on
// disk, whether or not the onboarding window is still open: a user who downloads it and leaves
// before "Continue" (the window closed, the program quit) keeps a mode on the model that is on
// disk. Stored only while the model is still the recommendation for the active mode's language
// and the active mode still has the speech model it had when the download began (a choice the
// user made meanwhile is kept). The watch lives as long as the download, under the model manager
// (which outlives every window); a failed or stopped download ends it. Main thread.

#include "Models/Model.h"

#include <QObject>

class ModeManager;
class ModelManager;

class RecommendedModelChoice : public QObject {
    Q_OBJECT
public:
    // Stores the model at once when its file is on disk, else once it is; a second call for a
    // model already watched adds nothing.
    static void storeWhenOnDisk(ModeManager& modeManager, ModelManager& modelManager, const Model& model);

private:
    RecommendedModelChoice(ModeManager& modeManager, ModelManager& modelManager, Model model);
    void downloadStateChanged(const QString& modelID);
    void store();
    void finish();

    ModeManager& modeManager_;
    ModelManager& modelManager_;
    Model model_;
    QString modeKey_;
    QString voiceModelBefore_;
};
