/*
 * Lists the custom and catalogue models of one kind as cards and keeps that list in step with
 * three inputs: the kind flag in the selection, the experimental switch and the manager's signals.
 * Most of them lead straight to rebuild(), which replaces the cards and records their ids in
 * listed_. Download changes go through rebuildIfChanged(), which compares fresh ids with listed_
 * and leaves the cards alone when they match. The segments write to the selection and wait for its
 * signal instead of rebuilding themselves.
 */
#include "Views/ModelLibrary/ModelsView.h"

#include "Models/ModelManager.h"
#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/HeaderPanel.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/LayoutRows.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SettingsSelection.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/ModelLibrary/ModelCards.h"
#include "Views/ModelLibrary/ModelCreateView.h"
#include "Views/ModelLibrary/ModelLibraryRules.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the finished header and hands its button back through `addModel`, so that the
// constructor can connect the click.
QWidget* makeHeader(QAbstractButton*& addModel, QWidget* parent) {
    auto* header = new HeaderPanel(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 12, 12, 12);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Custom Models"), header);
    QFont font = title->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    texts->addWidget(title);
    texts->addWidget(new QLabel(QStringLiteral("Use your API keys to access the latest AI models"), header));
    row->addLayout(texts, 1);
    auto* button = new QPushButton(QStringLiteral("Add Model"), header);
    ButtonStyles::apply(button, ButtonStyle::primary);
    row->addWidget(button);
    addModel = button;
    return header;
}

QPushButton* makeSegment(const QString& text, QWidget* parent) {
    auto* segment = new QPushButton(text, parent);
    segment->setCheckable(true);
    QFont font = segment->font();
    font.setPixelSize(13);
    segment->setFont(font);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The chosen segment in the accent colour, so that it reads in light and dark themes alike.
    const QPalette& palette = parent->palette();
    // The colours are taken from the parent's palette when the segment is made. The border is
    // written with HexArgb, which keeps an alpha value that the plain name() would drop.
    segment->setStyleSheet(
        QStringLiteral(
            "QPushButton { padding: 4px 10px; border: 1px solid %1; background: transparent; color: %2; }"
            "QPushButton:checked { background: %3; color: %4; border-color: %3; }")
            .arg(KitColors::textAt(palette, 0.25).name(QColor::HexArgb),
                 palette.color(QPalette::WindowText).name(), KitColors::accent(palette).name(),
                 KitColors::onAccent(palette).name()));
    return segment;
}

} // namespace

ModelsView::ModelsView(ModelManager& modelManager, SettingsSelection& selection, HttpClient* httpClient,
                       QWidget* parent)
    : QWidget(parent), modelManager_(modelManager), selection_(selection), httpClient_(httpClient) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Whatever the scroll view's padding is, it and this margin add up to 25.
    column->setContentsMargins(0, 25 - SettingsScrollView::padding, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeHeader(addModel_, content));

    auto* kindRow = new QHBoxLayout;
    kindRow->setContentsMargins(0, 4, 0, 2);
    kindRow->addStretch();
    auto* kind = new QWidget(content);
    kind->setFixedWidth(300);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->setSpacing(0);
    kindLayout->addWidget(new InfoButtonView(
        QStringLiteral("Voice models take your recorded voice and turn it into text.\nLanguage "
                       "models turn your dictated text into any format, summarize, expand or can "
                       "fill out templates or to look up information"),
        kind));
    kindLayout->addSpacing(2);
    QPushButton* voice = makeSegment(QStringLiteral("Voice models"), kind);
    QPushButton* language = makeSegment(QStringLiteral("Language models"), kind);
    // A QButtonGroup is exclusive by default, so clicking the checked segment cannot leave both
    // unchecked. Neither is checked until the first rebuild().
    auto* segments = new QButtonGroup(kind);
    segments->addButton(voice);
    segments->addButton(language);
    kindLayout->addWidget(voice);
    kindLayout->addWidget(language);
    voice_ = voice;
    language_ = language;
    kindRow->addWidget(kind);
    column->addLayout(kindRow);

    // The cards have a layout of their own, so rebuild() can empty it without touching the header,
    // the segments or the switch.
    cards_ = new QVBoxLayout;
    cards_->setSpacing(8);
    column->addLayout(cards_);

    auto* experimentalRow = new QHBoxLayout;
    experimentalRow->addStretch();
    experimentalRow->addWidget(new SymbolView(QStringLiteral("atom"), 14, content));
    experimentalRow->addSpacing(2);
    experimentalRow->addWidget(new QLabel(QStringLiteral("Show experimental models"), content));
    experimentalSwitch_ = new SwitchButton(QStringLiteral("Show experimental models"), content);
    experimentalRow->addWidget(experimentalSwitch_);
    column->addLayout(experimentalRow);
    column->addStretch();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SettingsScrollView(content, this));

    connect(addModel_, &QAbstractButton::clicked, this, &ModelsView::openCreateSheet);
    // A change of segment toggles both buttons, one off and one on; acting on the "on" side alone
    // writes the flag once. When rebuild() then checks a segment that is already checked, no
    // further toggle follows, which ends the loop.
    connect(voice, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            selection_.setShowVoiceModels(true);
        }
    });
    connect(language, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            selection_.setShowVoiceModels(false);
        }
    });
    connect(experimentalSwitch_, &SwitchButton::toggled, this, &ModelsView::setShowExperimentalModels);
    connect(&selection_, &SettingsSelection::showVoiceModelsChanged, this, &ModelsView::rebuild);
    // Rebuilds without comparing, because a custom model can change while its id stays the same,
    // and rebuildIfChanged() would miss that.
    connect(&modelManager_, &ModelManager::customModelsChanged, this, &ModelsView::rebuild);
    // Progress can be reported often, and replacing the cards each time would be wasted work.
    // Connected before the scan below is started, so that its results find a listener.
    connect(&modelManager_, &ModelManager::downloadStateChanged, this, &ModelsView::rebuildIfChanged);
    // The folder scan's marks arrive later through the main queue and reach the list by the signal.
    modelManager_.refreshDownloadedModels();
    rebuild();
}

void ModelsView::setShowExperimentalModels(bool show) {
    // Stops the echo when setChecked() below makes the switch report its new state back to this
    // method. The field is therefore set before the switch; in the other order the list could be
    // rebuilt twice.
    if (show == showExperimental_) {
        return;
    }
    showExperimental_ = show;
    experimentalSwitch_->setChecked(show);
    rebuild();
}

QStringList ModelsView::listedModelIDs() const {
    return listed_;
}

void ModelsView::openCreateSheet() {
    // The QPointer turns null by itself when the sheet is destroyed. While the sheet exists,
    // another request raises it instead of creating a second one.
    if (sheet_) {
        sheet_->raise();
        return;
    }
    sheet_ = new ModelCreateView(modelManager_, httpClient_, window());
    // Saving and cancelling both just close the sheet. The list learns of a new model from
    // customModelsChanged, not from `completed`.
    connect(sheet_, &ModelCreateView::completed, sheet_, &QWidget::close);
    connect(sheet_, &ModelCreateView::cancelled, sheet_, &QWidget::close);
    sheet_->present();
}

std::vector<Model> ModelsView::customModels() const {
    return selection_.showVoiceModels() ? modelManager_.customVoiceModels()
                                        : modelManager_.customLanguageModels();
}

std::vector<Model> ModelsView::catalogueModels() const {
    const auto& catalogue =
        selection_.showVoiceModels() ? modelManager_.voiceModels() : modelManager_.languageModels();
    // The result holds copies of the models, so it stays valid if the manager's own list changes
    // later.
    return ModelLibraryRules::filteredModels(catalogue, showExperimental_, [this](const Model& model) {
        return modelManager_.isDownloaded(model);
    });
}

// Collects the ids in the order rebuild() appends them, custom models first; a different order
// here would make the lists differ without cause. If listed_ is [a, b] and b is deprecated,
// deleting b's file gives [a], and the cards are rebuilt.
void ModelsView::rebuildIfChanged() {
    QStringList ids;
    for (const Model& model : customModels()) {
        ids << model.id;
    }
    for (const Model& model : catalogueModels()) {
        ids << model.id;
    }
    if (ids != listed_) {
        rebuild();
    }
}

void ModelsView::rebuild() {
    const bool voice = selection_.showVoiceModels();
    setWindowTitle(ModelLibraryRules::paneTitle(voice));
    // The segments are exclusive: checking one unchecks the other.
    (voice ? voice_ : language_)->setChecked(true);
    // Cards and listed_ are emptied and refilled together, since rebuildIfChanged() takes listed_
    // as the record of what is on screen.
    removeRowsLater(cards_);
    listed_.clear();
    for (const Model& model : customModels()) {
        // Created without a parent: addWidget() gives the card to the widget that the surrounding
        // layout is installed on.
        cards_->addWidget(new CustomModelCard(model, modelManager_));
        listed_ << model.id;
    }
    for (const Model& model : catalogueModels()) {
        // A cloud model's card gets no manager, unlike the card of a local model, whose download
        // state the manager holds.
        if (model.isCloud()) {
            cards_->addWidget(new CloudModelCard(model));
        } else {
            cards_->addWidget(new ModelCard(modelManager_, model));
        }
        listed_ << model.id;
    }
}
