#pragma once

// The page of the special Parla mode: its language, voice model and language model, kept in
// the user defaults (the mode has no file); the mode manager reloads its modes after a change.
// Three pop-ups in one group under a back button; a choice is stored the moment it is made, so
// the page has no "Saved" indicator and no delete. A model that would send recordings or text to
// a cloud provider they do not go to now is stored only after "Use a cloud model?" was answered
// yes. A language that the English-only voice model cannot take goes back to English and the
// page says why; a voice model that is not on disk is shown so, with its download. The pop-ups
// follow the stored keys and the model manager's lists as they change; each time the page is
// shown, a model that is no longer offered is replaced by the first offered one (asking first
// where that one is a cloud model).

#include "Views/ModeEditor/ModeChoiceRules.h"
#include "Views/ModeEditor/ModeEditorContext.h"
#include "Views/ModeEditor/ParlaModeChoices.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class BackButton;
class ModelDownloadNote;
class QComboBox;
class QLabel;

class ParlaModeEditView : public QWidget {
    Q_OBJECT
public:
    explicit ParlaModeEditView(ModeEditorContext context, QWidget* parent = nullptr);

    BackButton* backButton() const { return back_; }
    QComboBox* languagePicker() const { return language_; }
    QComboBox* voiceModelPicker() const { return voiceModel_; }
    QComboBox* languageModelPicker() const { return languageModel_; }
    // Why the language went back to English; hidden otherwise.
    QLabel* languageNote() const { return languageNote_; }
    ModelDownloadNote* missingModelNote() const { return missing_; }
    // The question open over the page, if any.
    QMessageBox* openQuestion() const { return question_; }

Q_SIGNALS:
    void navigateBack();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseLanguage(const QString& id);
    // Runs `store` at once, or once the user agreed to the cloud use; then `next`.
    void storeAfterAsking(const std::optional<CloudUse>& use, const std::function<void()>& store,
                          const std::function<void()>& next = {});
    void replaceUnofferedModels();
    void refresh();

    ModeEditorContext context_;
    ParlaModeChoices choices_;
    BackButton* back_;
    QComboBox* language_;
    QLabel* languageNote_;
    QComboBox* voiceModel_;
    ModelDownloadNote* missing_;
    QComboBox* languageModel_;
    QPointer<QMessageBox> question_;
};
