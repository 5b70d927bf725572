#include "Views/ModeEditor/ModeWorkingCopy.h"

#include "Core/AppEvents.h"
#include "Modes/ModeManager.h"
#include "Views/ModeEditor/ModeChoiceRules.h"

ModeWorkingCopy::ModeWorkingCopy(ModeManager& modeManager, Mode mode, QObject* parent)
    : QObject(parent), modeManager_(modeManager), mode_(std::move(mode)), stored_(mode_.toJson()),
      storedName_(mode_.name) {
    modeStateObservation_ = observeNotificationScoped(AppEvent::modeStateUpdated, [this](const QVariant&) {
        if (!saving_) {
            takeOverChangesMadeElsewhere();
        }
    });
}

void ModeWorkingCopy::change(const std::function<void(Mode&)>& edit) {
    changeWithoutSaving(edit);
    save();
}

void ModeWorkingCopy::changeWithoutSaving(const std::function<void(Mode&)>& edit) {
    edit(mode_);
    Q_EMIT changed();
}

void ModeWorkingCopy::save() {
    const Mode written = writableForm();
    saving_ = true;
    const auto result = modeManager_.saveMode(written);
    saving_ = false;
    if (!result) {
        Q_EMIT saveFailed(result.error());
        return;
    }
    stored_ = written.toJson();
    storedName_ = written.name;
    Q_EMIT saved();
}

Mode ModeWorkingCopy::writableForm() const {
    Mode written = mode_;
    if (!ModeChoiceRules::isSavableName(written.name)) {
        written.name = storedName_;
    }
    return written;
}

void ModeWorkingCopy::takeOverChangesMadeElsewhere() {
    if (mode_.key == modeManager_.parlaModeKey()) {
        return;
    }
    std::optional<Mode> stored = modeManager_.loadMode(mode_.key);
    if (!stored || stored->toJson() == stored_) {
        return;
    }
    stored_ = stored->toJson();
    storedName_ = stored->name;
    mode_ = std::move(*stored);
    Q_EMIT changed();
}
