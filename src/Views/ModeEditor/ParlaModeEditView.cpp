#include "Views/ModeEditor/ParlaModeEditView.h"

#include "Models/ModelManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/BackButton.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/ModeEditor/ModeEditorRows.h"
#include "Views/ModeEditor/ModePageScrollView.h"

#include <QComboBox>
#include <QVBoxLayout>

ParlaModeEditView::ParlaModeEditView(ModeEditorContext context, QWidget* parent)
    : QWidget(parent), context_(context), choices_(context.modelManager, context.modeManager),
      back_(new BackButton), language_(ModeEditorRows::popUp(QStringLiteral("Language"), this)),
      voiceModel_(ModeEditorRows::popUp(QStringLiteral("Voice Model"), this)),
      languageModel_(ModeEditorRows::popUp(QStringLiteral("Language Model"), this)) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(back_, 0, Qt::AlignLeft);
    auto* group = new SettingsGroup(QString());
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Language")), SettingsRow::flexibleSpace, language_}));
    group->addDivider();
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Voice Model")), SettingsRow::flexibleSpace, voiceModel_}));
    group->addDivider();
    group->addRow(SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Language Model")), SettingsRow::flexibleSpace, languageModel_}));
    column->addWidget(group);
    column->addStretch();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new ModePageScrollView(content));

    connect(back_, &BackButton::clicked, this, &ParlaModeEditView::navigateBack);
    connect(language_, &QComboBox::activated, this, [this](int index) {
        choices_.chooseLanguage(ModeEditorRows::idAt(language_, index));
        refresh();
    });
    connect(voiceModel_, &QComboBox::activated, this, [this](int index) {
        choices_.chooseVoiceModel(ModeEditorRows::idAt(voiceModel_, index));
        refresh();
    });
    connect(languageModel_, &QComboBox::activated, this, [this](int index) {
        choices_.chooseLanguageModel(ModeEditorRows::idAt(languageModel_, index));
        refresh();
    });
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
    choices_.ensureVoiceModelAvailable();
    choices_.ensureLanguageModelAvailable();
    refresh();
}

void ParlaModeEditView::refresh() {
    ModeEditorRows::fill(language_, ModeEditorRows::languageEntries(choices_.languageOptions()),
                         choices_.language());
    ModeEditorRows::fill(voiceModel_, ModeEditorRows::modelEntries(choices_.voiceModelOptions()),
                         choices_.voiceModelID());
    ModeEditorRows::fill(languageModel_, ModeEditorRows::modelEntries(choices_.languageModelOptions()),
                         choices_.languageModelID());
}
