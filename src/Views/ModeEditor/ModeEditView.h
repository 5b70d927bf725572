#pragma once

// The page on which the user edits one ordinary mode, in place of the mode list: the groups
// "Language model", "Details", "Voice model", "Recording and context" (closed by the activation
// editor) and, while at least two modes are listed, "Danger Zone" with the delete that asks
// first. Every control changes the page's working copy through choose(), which runs the choice
// rules, asks before a mode starts to use a cloud provider, and writes the mode at once; "Saved"
// shows only after a write that succeeded, a failed write shows its reason instead. The back
// button leaves the prompt editor first, then the page. Main thread.

#include "Core/NotificationCenter.h"
#include "Modes/Mode.h"
#include "Views/ModeEditor/ModeChoiceRules.h"
#include "Views/ModeEditor/ModeEditorContext.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class BackButton;
class LanguageModelSection;
class QLabel;
class QLineEdit;
class QStackedWidget;
class RecordingOptionsSection;
class SavedIndicator;
class SettingsGroup;
class VoiceModelSection;

class ModeEditView : public QWidget {
    Q_OBJECT
public:
    ModeEditView(ModeEditorContext context, const Mode& mode, QWidget* parent = nullptr);

    const ModeEditorContext& context() const { return context_; }
    const Mode& mode() const { return copy_.mode(); }
    ModeWorkingCopy& workingCopy() { return copy_; }
    const ModeChoiceRules& rules() const { return rules_; }

    // Applies a choice: asks first when it starts to use a cloud provider, tells when no language
    // model can be switched on, then writes the mode when the rules say so.
    void choose(const ModeChoiceOutcome& outcome);
    // Switches the settings window to the model library, on its voice or language models.
    void goToModelsTab(bool showVoiceModels);
    void openPromptEditor();
    bool isShowingPromptEditor() const;
    // The toolbar's back action: out of the prompt editor, else back to the list.
    void goBack();
    void askToDelete();

    BackButton* backButton() const { return back_; }
    SavedIndicator* savedIndicator() const { return saved_; }
    QLabel* saveError() const { return saveError_; }
    QLineEdit* nameField() const { return name_; }
    // Says, while the name is too short to be written, what it needs and which name stays.
    QLabel* nameNote() const { return nameNote_; }
    SettingsGroup* dangerZone() const { return dangerZone_; }
    LanguageModelSection* languageModelSection() const { return languageModel_; }
    VoiceModelSection* voiceModelSection() const { return voiceModel_; }
    RecordingOptionsSection* recordingOptions() const { return recording_; }
    // The alert or question open over the page, if any.
    QMessageBox* openAlert() const { return alert_; }

Q_SIGNALS:
    void navigateBack();
    // The mode's file is gone; the list comes back.
    void deleted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeGroups();
    // The "Saved" indicator, or the reason the last write failed.
    QWidget* makeSaveState();
    void apply(const ModeChoiceOutcome& outcome);
    void askToUseCloud(const ModeChoiceOutcome& outcome);
    void alertNoLanguageModels();
    void confirmDelete();
    void redraw();
    void showAlert(QMessageBox* alert);

    ModeEditorContext context_;
    ModeWorkingCopy copy_;
    ModeChoiceRules rules_;
    QStackedWidget* faces_ = nullptr;
    BackButton* back_ = nullptr;
    QWidget* saveState_ = nullptr;
    SavedIndicator* saved_ = nullptr;
    QLabel* saveError_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* nameNote_ = nullptr;
    LanguageModelSection* languageModel_ = nullptr;
    VoiceModelSection* voiceModel_ = nullptr;
    RecordingOptionsSection* recording_ = nullptr;
    SettingsGroup* dangerZone_ = nullptr;
    QPointer<QMessageBox> alert_;
    bool appeared_ = false;
    Observation modeStateObservation_;
};
