/*
 * Shows the stored choices in three pop-ups and sends the user's picks back to ParlaModeChoices.
 * The keys are the only source: after a pick, refresh() fills the pop-ups from them again, and it
 * also runs when the keys or the model manager's lists change. Model picks pass through
 * storeAfterAsking(), which may have to wait for an answer, while a language is stored at once.
 * Showing the page starts replaceUnofferedModels(), which sends its replacements down the same
 * path.
 */
#include "Views/ModeEditor/ParlaModeEditView.h"

#include "Models/ModelManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/BackButton.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/ModeEditor/CloudQuestion.h"
#include "Views/ModeEditor/EditorLabels.h"
#include "Views/ModeEditor/ModeEditorRows.h"
#include "Views/ModeEditor/ModePageScrollView.h"
#include "Views/ModeEditor/ModelDownloadNote.h"

#include <QComboBox>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

ParlaModeEditView::ParlaModeEditView(ModeEditorContext context, QWidget* parent)
    : QWidget(parent), context_(context), choices_(context.modelManager, context.modeManager),
      back_(new BackButton), language_(ModeEditorRows::popUp(QStringLiteral("Language"), this)),
      languageNote_(EditorLabels::errorNote(this)),
      voiceModel_(ModeEditorRows::popUp(QStringLiteral("Voice Model"), this)),
      missing_(new ModelDownloadNote(context.modelManager, context.showModelDownload, this)),
      languageModel_(ModeEditorRows::popUp(QStringLiteral("Language Model"), this)) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(back_, 0, Qt::AlignLeft);
    auto* group = new SettingsGroup(QString());
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Language")), SettingsRow::flexibleSpace, language_}));
    group->addRow(languageNote_);
    group->addDivider();
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Voice Model")), SettingsRow::flexibleSpace, voiceModel_}));
    group->addRow(missing_);
    group->addDivider();
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Language Model")), SettingsRow::flexibleSpace, languageModel_}));
    column->addWidget(group);
    column->addStretch();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new ModePageScrollView(content));

    connect(back_, &BackButton::clicked, this, &ParlaModeEditView::navigateBack);
    // QComboBox emits activated only for a pick by the user, not when refresh() changes the
    // current entry, so filling the pop-ups never stores anything. It is emitted as well when the
    // current entry is picked again.
    connect(language_, &QComboBox::activated, this,
            [this](int index) { chooseLanguage(ModeEditorRows::idAt(language_, index)); });
    connect(voiceModel_, &QComboBox::activated, this, [this](int index) {
        const QString id = ModeEditorRows::idAt(voiceModel_, index);
        storeAfterAsking(choices_.cloudUseOfVoiceModel(id), [this, id] { choices_.chooseVoiceModel(id); });
    });
    connect(languageModel_, &QComboBox::activated, this, [this](int index) {
        const QString id = ModeEditorRows::idAt(languageModel_, index);
        storeAfterAsking(choices_.cloudUseOfLanguageModel(id),
                         [this, id] { choices_.chooseLanguageModel(id); });
    });
    // The signal names the key that changed, so changes of unrelated settings do not refill the
    // page.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == ModeSettings::parlaModeLanguage.name() ||
            key == ModeSettings::parlaModeVoiceModelID.name() ||
            key == ModeSettings::parlaModeLanguageModelID.name()) {
            refresh();
        }
    });
    connect(&context_.modelManager, &ModelManager::downloadStateChanged, this, &ParlaModeEditView::refresh);
    connect(&context_.modelManager, &ModelManager::customModelsChanged, this, &ParlaModeEditView::refresh);
    refresh();
}

void ParlaModeEditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Not when the window only comes back (from the task bar): a question declined stays declined.
    if (!event->spontaneous()) {
        replaceUnofferedModels();
    }
}

void ParlaModeEditView::chooseLanguage(const QString& id) {
    const std::optional<Model> englishOnly = choices_.chooseLanguage(id);
    // The next accepted pick hides the note. So does picking English right after a refusal: it is
    // already stored, so chooseLanguage() returns no model.
    languageNote_->setVisible(englishOnly.has_value());
    if (englishOnly) {
        languageNote_->setText(englishOnly->displayName() +
                               QStringLiteral(" understands only English, so the language stays English. "
                                              "Choose a voice model for other languages first."));
    }
    // After a refusal the pop-up still shows the picked language; this puts it back to the stored
    // English.
    refresh();
}

void ParlaModeEditView::storeAfterAsking(const std::optional<CloudUse>& use,
                                         const std::function<void()>& store,
                                         const std::function<void()>& next) {
    if (!use) {
        store();
        refresh();
        // Empty by default, and calling an empty std::function throws.
        if (next) {
            next();
        }
        return;
    }
    // One question at a time: a newer choice replaces the question that is still open.
    if (question_) {
        question_->close();
    }
    // open() does not wait, so the answer comes after this method has returned. The lambda
    // therefore keeps its own copies of store and next; the parameters refer to temporaries of the
    // callers, which are gone by then. A declined question still runs next.
    question_ = makeCloudQuestion(*use, this, [this, store, next](bool agreed) {
        if (agreed) {
            store();
        }
        // Declined, the pop-up shows the stored choice again.
        refresh();
        if (next) {
            next();
        }
    });
    question_->open();
}

void ParlaModeEditView::replaceUnofferedModels() {
    // Looks for the correction when it is called, not here, so after a voice model question it
    // works with the choices as they are then.
    const auto replaceLanguageModel = [this] {
        if (const auto corrected = choices_.correctedLanguageModelID()) {
            storeAfterAsking(choices_.cloudUseOfLanguageModel(*corrected),
                             [this, id = *corrected] { choices_.chooseLanguageModel(id); });
        }
    };
    // The language model waits for the voice model's answer, because storeAfterAsking() closes an
    // open question and starting both at once would lose the first. If both stored models are gone
    // and both replacements need a question, the user sees the one for the voice model, then the
    // one for the language model.
    if (const auto corrected = choices_.correctedVoiceModelID()) {
        storeAfterAsking(
            choices_.cloudUseOfVoiceModel(*corrected),
            [this, id = *corrected] { choices_.chooseVoiceModel(id); }, replaceLanguageModel);
        return;
    }
    replaceLanguageModel();
}

void ParlaModeEditView::refresh() {
    // The languages offered depend on the voice model, so this pop-up is refilled after a change
    // of voice model too.
    ModeEditorRows::fill(language_, ModeEditorRows::languageEntries(choices_.languageOptions()),
                         choices_.language());
    // Asked for once, so that the pop-up's entry and the download note are about the same model.
    const std::optional<Model> missing = choices_.missingVoiceModel();
    ModeEditorRows::fill(voiceModel_,
                         ModeEditorRows::voiceModelEntries(choices_.voiceModelOptions(), missing),
                         choices_.voiceModelID());
    missing_->showFor(missing);
    ModeEditorRows::fill(languageModel_, ModeEditorRows::modelEntries(choices_.languageModelOptions()),
                         choices_.languageModelID());
}
