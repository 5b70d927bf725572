#pragma once

// The page of the special Parla mode: its language, voice model and language model, kept in
// the user defaults (the mode has no file); the mode manager reloads its modes after a change.
// Three pop-ups in one group under a back button; a choice is stored the moment it is made, so
// the page has no "Saved" indicator and no delete. The pop-ups follow the stored keys and the
// model manager's lists as they change; each time the page is shown, a model that is no longer
// offered is replaced by the first offered one.

#include "Views/ModeEditor/ModeEditorContext.h"
#include "Views/ModeEditor/ParlaModeChoices.h"

#include <QWidget>

class BackButton;
class QComboBox;

class ParlaModeEditView : public QWidget {
    Q_OBJECT
public:
    explicit ParlaModeEditView(ModeEditorContext context, QWidget* parent = nullptr);

    BackButton* backButton() const { return back_; }
    QComboBox* languagePicker() const { return language_; }
    QComboBox* voiceModelPicker() const { return voiceModel_; }
    QComboBox* languageModelPicker() const { return languageModel_; }

Q_SIGNALS:
    void navigateBack();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ModeEditorContext context_;
    ParlaModeChoices choices_;
    BackButton* back_;
    QComboBox* language_;
    QComboBox* voiceModel_;
    QComboBox* languageModel_;
};
