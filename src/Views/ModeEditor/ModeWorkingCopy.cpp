/*
 * Holds an edited mode beside a record of what its file contains, so that a foreign change can be
 * told from the copy's own. Edits go into mode_ and are announced before they are saved; a
 * successful save moves stored_ and storedName_ forward. A mode-state notification loads the file
 * again and replaces the copy only if the file differs from that record.
 */
#include "Views/ModeEditor/ModeWorkingCopy.h"

#include "Core/AppEvents.h"
#include "Modes/ModeManager.h"
#include "Views/ModeEditor/ModeChoiceRules.h"

namespace {

// What the mode's file says, less the examples' identifiers: a load makes those afresh each time,
// so they never tell whether the file changed.
nlohmann::ordered_json storedForm(const Mode& mode) {
    nlohmann::ordered_json json = mode.toJson();
    for (nlohmann::ordered_json& example : json["promptExamples"]) {
        example.erase("id");
    }
    return json;
}

} // namespace

ModeWorkingCopy::ModeWorkingCopy(ModeManager& modeManager, Mode mode, QObject* parent)
    : QObject(parent), modeManager_(modeManager), mode_(std::move(mode)), stored_(storedForm(mode_)),
      storedName_(mode_.name) {
    modeStateObservation_ = observeNotificationScoped(AppEvent::modeStateUpdated, [this](const QVariant&) {
        // A notification raised while saveMode() runs would find stored_ not yet up to date and
        // take the copy's own write for a foreign one.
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
    // Recorded from what was written, not from mode_: with "Mail" stored and a name too short in
    // the copy, the file still says "Mail".
    stored_ = storedForm(written);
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
    if (!stored) {
        return;
    }
    nlohmann::ordered_json storedNow = storedForm(*stored);
    // Compared with the last known file, not with mode_, so unsaved edits alone do not look like a
    // change made elsewhere.
    if (storedNow == stored_) {
        return;
    }
    stored_ = std::move(storedNow);
    storedName_ = stored->name;
    mode_ = std::move(*stored);
    Q_EMIT changed();
}
