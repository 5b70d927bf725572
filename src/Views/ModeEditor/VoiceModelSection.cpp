/*
 * Shows the mode's voice model, language and translation setting and turns the user's choices into
 * changes of the mode. Each of these handlers asks the page's rules for the changed mode and
 * passes it to `choose`. redraw works the other way: it refills both lists and sets the switch
 * from the page's mode, since the chosen model also decides which languages are offered.
 */
#include "Views/ModeEditor/VoiceModelSection.h"

#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/ModeEditor/ModeEditView.h"
#include "Views/ModeEditor/ModeEditorRows.h"
#include "Views/ModeEditor/ModelDownloadNote.h"

#include <QComboBox>
#include <QVBoxLayout>

using SettingsRow::flexibleSpace;

VoiceModelSection::VoiceModelSection(ModeEditView& page, QWidget* parent)
    : QWidget(parent), page_(page), model_(ModeEditorRows::popUp(QStringLiteral("Voice model"), this)),
      language_(ModeEditorRows::popUp(QStringLiteral("Language"), this)),
      translate_(new SwitchButton(QStringLiteral("Translate to English"), this)),
      missing_(new ModelDownloadNote(page.context().modelManager, page.context().showModelDownload, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPushButton* download = ModeEditorRows::link(QStringLiteral("Download Models"), this);
    connect(download, &QPushButton::clicked, this, [this] { page_.goToModelsTab(true); });
    layout->addSpacing(4);
    layout->addWidget(SettingsRow::make(
        {ModeEditorRows::titled(QStringLiteral("Model"), download, this), flexibleSpace, model_}, this));
    layout->addWidget(missing_);
    layout->addWidget(new RowDivider);
    layout->addSpacing(4);
    layout->addWidget(
        SettingsRow::make({SettingsRow::label(QStringLiteral("Language")), flexibleSpace, language_}, this));
    layout->addWidget(new RowDivider);
    layout->addSpacing(4);
    layout->addWidget(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Translate to English")), flexibleSpace, translate_,
         new InfoButtonView(QStringLiteral("When enabled, the model will translate the dictated text in any "
                                           "other language into English."))},
        this));

    // activated fires for a choice by the user and not when code changes the current index, so
    // filling the list in redraw does not come back here as a choice.
    connect(model_, &QComboBox::activated, this, [this](int index) {
        page_.choose(page_.rules().chooseVoiceModel(page_.mode(), ModeEditorRows::idAt(model_, index)));
    });
    connect(language_, &QComboBox::activated, this, [this](int index) {
        page_.choose(page_.rules().chooseLanguage(page_.mode(), ModeEditorRows::idAt(language_, index)));
    });
    connect(translate_, &SwitchButton::toggled, this, [this](bool on) {
        page_.choose(page_.rules().change(page_.mode(), [on](Mode& m) { m.translateToEnglish = on; }));
    });
    redraw();
}

void VoiceModelSection::redraw() {
    const Mode& mode = page_.mode();
    // Empty unless the chosen model is missing. The same value feeds the list, so that it can
    // still name that model, and the download note under it.
    const std::optional<Model> missing = page_.rules().missingVoiceModel(mode.voiceModelID);
    ModeEditorRows::fill(model_,
                         ModeEditorRows::voiceModelEntries(page_.rules().voiceModelOptions(), missing),
                         mode.voiceModelID);
    missing_->showFor(missing);
    ModeEditorRows::fill(language_,
                         ModeEditorRows::languageEntries(ModeChoiceRules::languagesFor(mode.voiceModelID)),
                         mode.language);
    // Set through setQuietly so that showing the stored value is not handled as a new choice by
    // the toggled handler.
    ModeEditorRows::setQuietly(translate_, mode.translateToEnglish);
    // Only the switch is disabled; the stored translateToEnglish is not changed here.
    translate_->setEnabled(mode.language != Language::english().id);
}
