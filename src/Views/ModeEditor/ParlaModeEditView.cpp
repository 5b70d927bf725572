#include "Views/ModeEditor/ParlaModeEditView.h"

#include "Models/ModelManager.h"
#include "Modes/ModeSettings.h"
#include "Views/Kit/BackButton.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SettingsScrollView.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QComboBox* makePicker(const QString& name) {
    auto* picker = new QComboBox;
    picker->setAccessibleName(name);
    picker->setFixedWidth(300);
    return picker;
}

// Shows (label, id) items in the pop-up and the item of `current`, or none when no item carries
// it. The items are only replaced when they differ, so that a download's progress does not
// disturb an open pop-up.
template <typename Items, typename Label, typename Id>
void fill(QComboBox* picker, const Items& items, const QString& current, Label label, Id id) {
    const QSignalBlocker blocker(picker);
    bool same = picker->count() == static_cast<int>(items.size());
    for (int index = 0; same && index < picker->count(); ++index) {
        same = picker->itemText(index) == label(items[index]) &&
               picker->itemData(index).toString() == id(items[index]);
    }
    if (!same) {
        picker->clear();
        for (const auto& item : items) {
            picker->addItem(label(item), id(item));
        }
    }
    picker->setCurrentIndex(picker->findData(current));
}

} // namespace

ParlaModeEditView::ParlaModeEditView(ModeEditorContext context, QWidget* parent)
    : QWidget(parent), context_(context), choices_(context.modelManager, context.modeManager),
      back_(new BackButton), language_(makePicker(QStringLiteral("Language"))),
      voiceModel_(makePicker(QStringLiteral("Voice Model"))),
      languageModel_(makePicker(QStringLiteral("Language Model"))) {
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
    page->addWidget(new SettingsScrollView(content));

    connect(back_, &BackButton::clicked, this, &ParlaModeEditView::navigateBack);
    connect(language_, &QComboBox::activated, this, [this](int index) {
        choices_.chooseLanguage(language_->itemData(index).toString());
        refresh();
    });
    connect(voiceModel_, &QComboBox::activated, this, [this](int index) {
        choices_.chooseVoiceModel(voiceModel_->itemData(index).toString());
        refresh();
    });
    connect(languageModel_, &QComboBox::activated, this, [this](int index) {
        choices_.chooseLanguageModel(languageModel_->itemData(index).toString());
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
    fill(
        language_, choices_.languageOptions(), choices_.language(),
        [](const Language& language) { return language.name; },
        [](const Language& language) { return language.id; });
    const auto modelLabel = [](const Model& model) { return model.displayName(); };
    const auto modelId = [](const Model& model) { return model.id; };
    fill(voiceModel_, choices_.voiceModelOptions(), choices_.voiceModelID(), modelLabel, modelId);
    fill(languageModel_, choices_.languageModelOptions(), choices_.languageModelID(), modelLabel, modelId);
}
