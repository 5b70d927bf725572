/*
 * Watches one model's download and writes that model into the active mode. The watch is a child of
 * the model manager, named after the model's id so that a second one can be detected, and it notes
 * the mode's key and speech model at creation. Manager signals lead to store() or finish().
 */
#include "Views/Onboarding/RecommendedModelChoice.h"

#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"

namespace {

QString watchName(const Model& model) {
    return QStringLiteral("RecommendedModelChoice:") + model.id;
}

} // namespace

void RecommendedModelChoice::storeWhenOnDisk(ModeManager& modeManager, ModelManager& modelManager,
                                             const Model& model) {
    if (modelManager.findChild<RecommendedModelChoice*>(watchName(model), Qt::FindDirectChildrenOnly)) {
        return;
    }
    auto* watch = new RecommendedModelChoice(modeManager, modelManager, model);
    // The watch otherwise reacts only to signals, so a file already on disk is handled here.
    if (modelManager.isDownloaded(model)) {
        watch->store();
    }
}

RecommendedModelChoice::RecommendedModelChoice(ModeManager& modeManager, ModelManager& modelManager,
                                               Model model)
    : QObject(&modelManager), modeManager_(modeManager), modelManager_(modelManager),
      model_(std::move(model)) {
    setObjectName(watchName(model_));
    const Mode active = modeManager_.activeMode();
    modeKey_ = active.key;
    voiceModelBefore_ = active.voiceModelID;
    connect(&modelManager_, &ModelManager::downloadStateChanged, this,
            &RecommendedModelChoice::downloadStateChanged);
    connect(&modelManager_, &ModelManager::downloadFailed, this, [this](const QString& modelID) {
        if (modelID == model_.id) {
            finish();
        }
    });
}

void RecommendedModelChoice::downloadStateChanged(const QString& modelID) {
    if (modelID != model_.id) {
        return;
    }
    if (modelManager_.isDownloaded(model_)) {
        // Without the file, a progress above 0 means the download is still running and the watch
        // stays.
        store();
    } else if (modelManager_.downloadProgress(model_) <= 0) {
        finish(); // stopped
    }
}

void RecommendedModelChoice::finish() {
    disconnect(&modelManager_, nullptr, this, nullptr);
    // A new download of the model may start a new watch at once.
    setObjectName(QString());
    deleteLater();
}

void RecommendedModelChoice::store() {
    // Disconnecting first keeps signals during the save from storing twice; deletion is deferred,
    // so the members stay usable below.
    finish();
    Mode active = modeManager_.activeMode();
    // If the mode had model A and B was downloaded, a user who chose C meanwhile keeps C.
    if (active.key != modeKey_ || active.voiceModelID != voiceModelBefore_ ||
        modeManager_.recommendedVoiceModel().id != model_.id || active.voiceModelID == model_.id) {
        return;
    }
    active.voiceModelID = model_.id;
    (void)modeManager_.saveMode(active);
}
