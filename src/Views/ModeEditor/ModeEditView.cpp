/*
 * Builds the mode editor page and carries choices from its controls to the working copy. A control
 * asks the rules for an outcome and hands it to choose(), which either puts a cloud question first
 * or goes straight to apply(); from there the working copy is changed, or the controls are just
 * redrawn. Redrawing reads everything back from the working copy, so the controls hold no state of
 * their own that counts. The groups and the prompt editor are two faces of one stack, and alerts
 * share a single slot.
 */
#include "Views/ModeEditor/ModeEditView.h"

#include "Core/AppEvents.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Views/Kit/BackButton.h"
#include "Views/Kit/SavedIndicator.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/Kit/SettingsViewTab.h"
#include "Views/Kit/WindowAlert.h"
#include "Views/ModeEditor/CloudQuestion.h"
#include "Views/ModeEditor/EditorLabels.h"
#include "Views/ModeEditor/LanguageModelSection.h"
#include "Views/ModeEditor/ModePageScrollView.h"
#include "Views/ModeEditor/PromptEditView.h"
#include "Views/ModeEditor/RecordingOptionsSection.h"
#include "Views/ModeEditor/SaveFeedback.h"
#include "Views/ModeEditor/VoiceModelSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using SettingsRow::flexibleSpace;

namespace {

constexpr std::chrono::milliseconds savedShownFor{2000};

} // namespace

// The order matters: makeSaveState() creates the labels that showSaveOutcomes() is given, and
// makeGroups() creates the fields and sections that redraw() dereferences, so both run before the
// connections and the final redraw. The sections receive this page while it is still being built,
// but its context, working copy and rules are already initialised.
ModeEditView::ModeEditView(ModeEditorContext context, const Mode& mode, QWidget* parent)
    : QWidget(parent), context_(context), copy_(context.modeManager, mode, this),
      rules_(context.modelManager) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 0, 14, 0);
    back_ = new BackButton(this);
    back_->setAccessibleName(QStringLiteral("Back"));
    // At the leading edge in both faces, also while the "Saved" state beside it is hidden.
    toolbar->addWidget(back_, 0, Qt::AlignLeft);
    saveState_ = makeSaveState();
    toolbar->addWidget(saveState_, 1);
    layout->addLayout(toolbar);
    faces_ = new QStackedWidget(this);
    // The order of adding fixes the indices used elsewhere: 0 is the groups, 1 the prompt editor.
    faces_->addWidget(new ModePageScrollView(makeGroups(), faces_));
    // Examples and their texts make the prompt editor as long as they like: it scrolls too.
    faces_->addWidget(new ModePageScrollView(new PromptEditView(copy_), faces_));
    layout->addWidget(faces_, 1);

    connect(back_, &QAbstractButton::clicked, this, &ModeEditView::goBack);
    connect(&copy_, &ModeWorkingCopy::changed, this, &ModeEditView::redraw);
    showSaveOutcomes(copy_, saved_, saveError_);
    connect(&context_.modelManager, &ModelManager::customModelsChanged, this, &ModeEditView::redraw);
    connect(&context_.modelManager, &ModelManager::downloadStateChanged, this, &ModeEditView::redraw);
    // Deleting or adding a mode elsewhere changes whether this one may be deleted, and redraw()
    // does not look at that. The observation is the last member, so it is destroyed before the
    // others.
    modeStateObservation_ = observeNotificationScoped(AppEvent::modeStateUpdated, [this](const QVariant&) {
        dangerZone_->setVisible(context_.modeManager.modes().size() >= 2);
    });
    redraw();
}

// The header is created without a parent; it gets one when the toolbar that holds it is added to
// the page's layout.
QWidget* ModeEditView::makeSaveState() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 0, 0);
    saveError_ = EditorLabels::errorNote(header);
    saved_ = new SavedIndicator(header, savedShownFor);
    row->addWidget(saveError_, 1);
    row->addStretch(0);
    row->addWidget(saved_);
    return header;
}

QWidget* ModeEditView::makeGroups() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* language = new SettingsGroup(QStringLiteral("Language model"), content);
    languageModel_ = new LanguageModelSection(*this);
    language->addRow(languageModel_);
    column->addWidget(language);

    auto* details = new SettingsGroup(QStringLiteral("Details"), content);
    name_ = new QLineEdit;
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setFixedWidth(300);
    // textEdited fires for typing only, not for setText(), so redraw() can fill the field without
    // starting another rename.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { choose(rules_.rename(mode(), text)); });
    details->addRow(SettingsRow::make({SettingsRow::label(QStringLiteral("Name")), flexibleSpace, name_}));
    nameNote_ = EditorLabels::errorNote(details);
    nameNote_->setAlignment(Qt::AlignRight);
    details->addRow(nameNote_);
    column->addWidget(details);

    auto* voice = new SettingsGroup(QStringLiteral("Voice model"), content);
    voiceModel_ = new VoiceModelSection(*this);
    voice->addRow(voiceModel_);
    column->addWidget(voice);

    auto* recording = new SettingsGroup(QStringLiteral("Recording and context"), content);
    recording_ = new RecordingOptionsSection(*this);
    recording->addRow(recording_);
    column->addWidget(recording);

    dangerZone_ = new SettingsGroup(QStringLiteral("Danger Zone"), content);
    auto* remove = new QPushButton(QStringLiteral("Delete…"));
    connect(remove, &QPushButton::clicked, this, &ModeEditView::askToDelete);
    dangerZone_->addRow(
        SettingsRow::make({SettingsRow::label(QStringLiteral("Delete this mode")), flexibleSpace, remove}));
    // Sets the state at opening; the observer in the constructor keeps it up to date afterwards.
    dangerZone_->setVisible(context_.modeManager.modes().size() >= 2);
    column->addWidget(dangerZone_);
    column->addStretch(1);
    return content;
}

// The work below runs at the first showing only. The flag is set before it starts, so a show event
// arriving meanwhile does not repeat it.
void ModeEditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) {
        return;
    }
    appeared_ = true;
    context_.modelManager.refreshDownloadedModels();
    // The repair is judged after the refresh above. It passes through choose() like a user's
    // choice, so opening the page can itself raise the cloud question if the first model offered
    // belongs to a new provider.
    choose(rules_.ensureLanguageModelAvailable(mode()));
}

// While the question is open nothing of the outcome has been applied, including its alert.
void ModeEditView::choose(const ModeChoiceOutcome& outcome) {
    if (outcome.cloudUse) {
        askToUseCloud(outcome);
        return;
    }
    apply(outcome);
}

void ModeEditView::apply(const ModeChoiceOutcome& outcome) {
    const auto take = [&outcome](Mode& m) { m = outcome.mode; };
    const bool unchanged = outcome.mode.toJson() == mode().toJson();
    // A requested save goes ahead even if the mode ends up as it was. A change without a save,
    // such as a name cut to one letter, reaches the working copy only. With neither, the controls
    // are redrawn, because one of them may still show a choice that did not take effect.
    if (outcome.save) {
        copy_.change(take);
    } else if (!unchanged) {
        copy_.changeWithoutSaving(take);
    } else {
        redraw();
    }
    if (outcome.alert == ModeChoiceOutcome::Alert::downloadLanguageModels) {
        alertNoLanguageModels();
    }
}

// The outcome is captured by value: the question opens without blocking, so the answer arrives
// after the caller's outcome may be gone.
void ModeEditView::askToUseCloud(const ModeChoiceOutcome& outcome) {
    // Whatever the answer, the controls show the mode as it then is.
    showAlert(makeCloudQuestion(*outcome.cloudUse, this, [this, outcome](bool agreed) {
        if (agreed) {
            apply(outcome);
        } else {
            redraw();
        }
    }));
}

void ModeEditView::alertNoLanguageModels() {
    QMessageBox* alert = makeWindowAlert(
        QMessageBox::Information, QStringLiteral("Download Language models"),
        QStringLiteral("You do not have any language models downloaded, please download one from Settings > "
                       "Models > Language models"),
        this);
    QPushButton* go = alert->addButton(QStringLiteral("Go to Models tab"), QMessageBox::AcceptRole);
    alert->setDefaultButton(go);
    alert->addButton(QStringLiteral("Dismiss"), QMessageBox::RejectRole);
    // False selects the language models rather than the voice models in the library.
    connect(go, &QPushButton::clicked, this, [this] { goToModelsTab(false); });
    showAlert(alert);
}

// One alert at a time: an open one is closed before its pointer is replaced. open() returns at
// once, so answers come through the buttons' signals, and the guarded pointer turns null when the
// box is deleted.
void ModeEditView::showAlert(QMessageBox* alert) {
    if (alert_) {
        alert_->close();
    }
    alert_ = alert;
    alert->open();
}

void ModeEditView::goToModelsTab(bool showVoiceModels) {
    context_.selection.setSelectedTabID(SettingsViewTab::models().id);
    context_.selection.setShowVoiceModels(showVoiceModels);
}

// Whatever hides the save state here has to be undone in goBack(), which shows it again.
void ModeEditView::openPromptEditor() {
    // The prompt editor says "Saved" itself.
    saveState_->hide();
    faces_->setCurrentIndex(1);
}

bool ModeEditView::isShowingPromptEditor() const {
    return faces_->currentIndex() == 1;
}

void ModeEditView::goBack() {
    if (isShowingPromptEditor()) {
        faces_->setCurrentIndex(0);
        saveState_->show();
        redraw();
        return;
    }
    Q_EMIT navigateBack();
}

void ModeEditView::askToDelete() {
    QMessageBox* alert = makeWindowAlert(
        QMessageBox::Warning, QStringLiteral("Are you sure?"),
        QStringLiteral("This will permanently delete the ") + mode().name + QStringLiteral(" mode"), this);
    QPushButton* remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Cancel is the default button, so pressing Return does not delete the mode.
    alert->setDefaultButton(alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    connect(remove, &QPushButton::clicked, this, &ModeEditView::confirmDelete);
    showAlert(alert);
}

// On failure the page stays open and the reason takes the place of the question. deleted() is
// emitted only after success and as the last step, so nothing here uses the page once its
// listeners have reacted.
void ModeEditView::confirmDelete() {
    const auto result = context_.modeManager.deleteMode(mode());
    if (!result) {
        QMessageBox* failure = makeWindowAlert(
            QMessageBox::Warning, QStringLiteral("Could not delete the mode"), result.error(), this);
        failure->addButton(QMessageBox::Ok);
        showAlert(failure);
        return;
    }
    Q_EMIT deleted();
}

void ModeEditView::redraw() {
    // Setting the text moves the cursor to the end. While the user types in the middle of the
    // name, the field already equals the working copy and is left alone.
    if (name_->text() != mode().name) {
        name_->setText(mode().name);
    }
    const bool shortName = !ModeChoiceRules::isSavableName(mode().name);
    if (shortName) {
        // The two names differ here: the field shows the working copy's short name, the note the
        // one still stored. The stored name is inserted last, so a percent sign and digit in it
        // are not taken for a placeholder.
        nameNote_->setText(QStringLiteral("A name needs at least %1 characters; until then the mode keeps "
                                          "the name \u201c%2\u201d.")
                               .arg(ModeChoiceRules::minimumNameLength)
                               .arg(copy_.storedName()));
    }
    nameNote_->setVisible(shortName);
    languageModel_->redraw();
    voiceModel_->redraw();
    recording_->redraw();
}
