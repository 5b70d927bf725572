/*
 * Shows either a row that leads to the models page or the controls for a mode's language model,
 * depending on whether there are models to choose from. The section keeps no copy of the mode: a
 * user's choice goes through the page's rules, and the result is handed to page_.choose. In the
 * other direction redraw copies the page's mode and options into the widgets. It runs once at the
 * end of the constructor and has to be called again to show a later change.
 */
#include "Views/ModeEditor/LanguageModelSection.h"

#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/ModeEditor/ModeEditView.h"
#include "Views/ModeEditor/ModeEditorRows.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

using SettingsRow::flexibleSpace;

LanguageModelSection::LanguageModelSection(ModeEditView& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    downloadRow_ = makeDownloadRow();
    controls_ = makeControls();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(downloadRow_);
    layout->addWidget(controls_);
    // Needs all the widgets made above, and reads the page's rules and mode, so the page must have
    // both ready before it creates this section.
    redraw();
}

QWidget* LanguageModelSection::makeDownloadRow() {
    browse_ = new QPushButton(QStringLiteral("Browse models"));
    connect(browse_, &QPushButton::clicked, this, [this] { page_.goToModelsTab(false); });
    return SettingsRow::make(
        {SettingsRow::label(QStringLiteral("Download a Language model")), flexibleSpace, browse_,
         new InfoButtonView(QStringLiteral(
             "You don't have a language model downloaded. To use the post-processing features of "
             "Parlavinetto you will need to download one, head over to the models Tab and select a model "
             "that suits your needs. Download it, then come back here to configure your mode."))},
        this);
}

QWidget* LanguageModelSection::makeControls() {
    auto* controls = new QWidget(this);
    auto* layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sparkles = new SymbolView(QStringLiteral("sparkles"), 20);
    sparkles->setColorRole(QPalette::WindowText);
    enable_ = new SwitchButton(QStringLiteral("Enable AI"));
    layout->addWidget(SettingsRow::make(
        {sparkles,
         ModeEditorRows::titleAndSubtitle(QStringLiteral("Enable AI"),
                                          QStringLiteral("Turn your dictated text into anything"), controls),
         flexibleSpace, enable_,
         new InfoButtonView(QStringLiteral(
             "When enabled, output will be processed by a language model, according to the prompt given."))},
        controls));
    // A toggle counts as the user's decision and changes the mode, which is why redraw sets the
    // switch through setQuietly.
    connect(enable_, &SwitchButton::toggled, this,
            [this](bool on) { page_.choose(page_.rules().setLanguageModelEnabled(page_.mode(), on)); });

    enabledRows_ = new QWidget(controls);
    auto* rows = new QVBoxLayout(enabledRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new RowDivider);
    QPushButton* download = ModeEditorRows::link(QStringLiteral("Download models"), enabledRows_);
    connect(download, &QPushButton::clicked, this, [this] { page_.goToModelsTab(false); });
    model_ = ModeEditorRows::popUp(QStringLiteral("Language model"), enabledRows_);
    // QComboBox emits activated only for a choice by the user, so refilling the list in redraw
    // does not choose a model.
    connect(model_, &QComboBox::activated, this, [this](int index) {
        page_.choose(page_.rules().chooseLanguageModel(page_.mode(), ModeEditorRows::idAt(model_, index)));
    });
    rows->addWidget(SettingsRow::make(
        {ModeEditorRows::titled(QStringLiteral("Model"), download, enabledRows_), flexibleSpace, model_},
        enabledRows_));
    rows->addWidget(new RowDivider);
    rows->addSpacing(4);
    prompt_ = new ElidedLabel;
    prompt_->setElideMode(Qt::ElideRight);
    QPalette dimmed = prompt_->palette();
    dimmed.setColor(QPalette::WindowText, KitColors::secondary(palette()));
    prompt_->setPalette(dimmed);
    changePrompt_ = new QPushButton(QStringLiteral("Change prompt…"));
    changePrompt_->setDefault(true);
    connect(changePrompt_, &QPushButton::clicked, this, [this] { page_.openPromptEditor(); });
    QWidget* promptColumn = ModeEditorRows::titled(QStringLiteral("Prompt"), prompt_, enabledRows_);
    // Ignored leaves the width hint of the text out of the layout, so a long prompt is elided
    // instead of widening the row.
    promptColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* promptRow = SettingsRow::make({promptColumn, changePrompt_}, enabledRows_);
    // Gives the prompt column the width the button leaves, which it needs because it asks for none
    // itself. The cast is unchecked: it relies on the row's layout being a QBoxLayout with the
    // prompt column as item 0.
    static_cast<QBoxLayout*>(promptRow->layout())->setStretch(0, 1);
    rows->addWidget(promptRow);
    layout->addWidget(enabledRows_);
    return controls;
}

bool LanguageModelSection::isShowingDownloadRow() const {
    // isHidden reports the row's own state; isVisible would also be false while the page itself is
    // not on screen.
    return !downloadRow_->isHidden();
}

void LanguageModelSection::redraw() {
    const std::vector<Model> options = page_.rules().languageModelOptions();
    const Mode& mode = page_.mode();
    // The two conditions are opposites, so exactly one of the two parts is shown.
    downloadRow_->setHidden(!options.empty());
    controls_->setHidden(options.empty());
    ModeEditorRows::setQuietly(enable_, mode.languageModelEnabled);
    // The model and prompt rows are hidden while AI is off but still filled below, so they are
    // current whenever they appear.
    enabledRows_->setHidden(!mode.languageModelEnabled);
    ModeEditorRows::fill(model_, ModeEditorRows::modelEntries(options), mode.languageModelID);
    // Only the text before the first line break is shown: "Fix typos.\nKeep the tone." gives "Fix
    // typos.", and a prompt that starts with a line break gives an empty label.
    prompt_->setFullText(mode.prompt.section(u'\n', 0, 0));
}
