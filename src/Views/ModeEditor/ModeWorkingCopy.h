#pragma once

// The mode editor's working copy of one mode, shared by every control of the editor. A control
// changes the copy through `change`, which saves the whole mode through the mode manager at once:
// `saved` follows only a write that succeeded, `saveFailed` carries the reason otherwise (the
// changed copy is kept, so nothing typed is lost). A name too short to save (see
// ModeChoiceRules::isSavableName) stays in the copy but is never written: saves write the last
// stored name in its place.
// When the mode is changed elsewhere (another window, a hand edit of its file), the copy takes
// the stored mode over instead of writing over it at the next change. Main thread.

#include "Core/NotificationCenter.h"
#include "Modes/Mode.h"

#include <QObject>
#include <functional>
#include <nlohmann/json.hpp>

class ModeManager;

class ModeWorkingCopy : public QObject {
    Q_OBJECT
public:
    ModeWorkingCopy(ModeManager& modeManager, Mode mode, QObject* parent = nullptr);

    const Mode& mode() const { return mode_; }
    // The name the mode's file holds as far as this copy knows.
    const QString& storedName() const { return storedName_; }
    ModeManager& modeManager() const { return modeManager_; }

    // Applies the edit to the copy, announces it with `changed`, then saves.
    void change(const std::function<void(Mode&)>& edit);
    // Applies the edit and announces it without saving.
    void changeWithoutSaving(const std::function<void(Mode&)>& edit);
    // Writes the copy as it is (a short name replaced by the stored one).
    void save();

Q_SIGNALS:
    void changed();
    void saved();
    void saveFailed(const QString& reason);

private:
    Mode writableForm() const;
    void takeOverChangesMadeElsewhere();

    ModeManager& modeManager_;
    Mode mode_;
    // What the mode's file holds as far as this copy knows (its examples without their identifiers):
    // as handed in, then as last written.
    nlohmann::ordered_json stored_;
    QString storedName_;
    bool saving_ = false;
    Observation modeStateObservation_;
};
