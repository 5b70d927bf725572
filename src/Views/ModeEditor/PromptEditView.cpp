/*
 * Edits the prompt, the copied-text option and the examples of one mode. The view keeps no mode of
 * its own: its handlers pass a small function to ModeWorkingCopy::change(), and the changed signal
 * leads to showMode(), which brings the widgets in line with the working copy. The examples are
 * matched to their rows by id, so that existing rows survive a change of the list. Adding,
 * duplicating and deleting therefore never touch a row directly; showExamples() makes or removes
 * it afterwards.
 */
#include "Views/ModeEditor/PromptEditView.h"

#include "Context/ClipboardManager.h"
#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/HeaderPanel.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SavedIndicator.h"
#include "Views/Kit/SettingsCard.h"
#include "Views/Kit/SwitchButton.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Kit/Symbols.h"
#include "Views/ModeEditor/EditorLabels.h"
#include "Views/ModeEditor/FittedLabel.h"
#include "Views/ModeEditor/ModeEditorRows.h"
#include "Views/ModeEditor/ModeWorkingCopy.h"
#include "Views/ModeEditor/PromptExampleView.h"
#include "Views/ModeEditor/PromptExamplesEditing.h"
#include "Views/ModeEditor/SaveFeedback.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Only marks the text for translation under this class's context; tr() looks it up when a view is
// built. Both text fields use it, so the wording stays the same.
const char* const promptPlaceholder = QT_TRANSLATE_NOOP("PromptEditView", "AI Language Model Prompt");

// The colours are taken from the widget's palette at the time of the call; the icon does not
// follow a later palette change by itself.
QIcon plusIcon(const QWidget* widget) {
    return Symbols::icon(QStringLiteral("plus"), widget->palette().color(QPalette::ButtonText),
                         KitColors::secondary(widget->palette()), 14);
}

} // namespace

PromptEditView::PromptEditView(ModeWorkingCopy& mode, QWidget* parent)
    : QWidget(parent), mode_(mode), title_(new FittedLabel(QString(), Qt::ElideMiddle, this)),
      savedIndicator_(new SavedIndicator(this)), saveError_(EditorLabels::errorNote(this)),
      prompt_(new ResizingTextView({.placeholder = tr(promptPlaceholder), .isScrollable = true}, this)),
      examplesHeader_(new QWidget(this)), headerAdd_(new QPushButton(tr("Add Example"), examplesHeader_)),
      examplesLayout_(new QVBoxLayout) {
    auto* layout = new QVBoxLayout(this);

    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(title_);
    headerRow->addWidget(
        new InfoButtonView(tr("The prompt tells the AI Language model what to do with the text."), this));
    headerRow->addStretch(1);
    // A hidden note takes no room and the stretch before it gets all the free width; once shown,
    // the note shares that width, and the indicator stays at the right end.
    headerRow->addWidget(saveError_, 1);
    headerRow->addWidget(savedIndicator_);
    layout->addLayout(headerRow);

    prompt_->setFixedHeight(200);
    layout->addWidget(prompt_);
    // These two calls also create copiedTextSwitch_, contextTemplate_ and emptyStateAdd_, so they
    // have to come before the connections below, which use those pointers.
    layout->addWidget(makeCopiedTextCard());
    layout->addWidget(makeEmptyState());
    layout->addSpacing(8);

    headerAdd_->setFlat(true);
    headerAdd_->setIcon(plusIcon(headerAdd_));
    headerAdd_->setCursor(Qt::PointingHandCursor);
    auto* examplesHeaderLayout = new QHBoxLayout(examplesHeader_);
    examplesHeaderLayout->setContentsMargins(0, 0, 0, 0);
    examplesHeaderLayout->addStretch(1);
    examplesHeaderLayout->addWidget(headerAdd_);
    layout->addWidget(examplesHeader_);
    examplesLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(examplesLayout_);
    layout->addWidget(
        EditorLabels::secondary(tr("Right click on any Example to Delete or Duplicate"), this, 0.85));
    layout->addStretch(1);

    // The inner function refers to text without copying it, which holds only as long as change()
    // runs it before returning. The same goes for the template below and for the ids in the
    // example methods.
    connect(prompt_, &ResizingTextView::textEdited, this,
            [this](const QString& text) { mode_.change([&text](Mode& m) { m.prompt = text; }); });
    connect(copiedTextSwitch_, &SwitchButton::toggled, this,
            [this](bool on) { mode_.change([on](Mode& m) { m.contextFromClipboard = on; }); });
    connect(contextTemplate_, &ResizingTextView::textEdited, this,
            [this](const QString& text) { mode_.change([&text](Mode& m) { m.contextTemplate = text; }); });
    connect(emptyStateAdd_, &QPushButton::clicked, this, &PromptEditView::addExample);
    connect(headerAdd_, &QPushButton::clicked, this, &PromptEditView::addExample);

    connect(&mode_, &ModeWorkingCopy::changed, this, &PromptEditView::showMode);
    showSaveOutcomes(mode_, savedIndicator_, saveError_);
    // The signal reports later changes only, so the first filling is done by hand. It needs all
    // the widgets to exist.
    showMode();
}

QWidget* PromptEditView::makeCopiedTextCard() {
    auto* card = new SettingsCard(this);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(tr("Use copied text"), card));
    // Both texts take the number from the clipboard manager's constant, so they change together
    // with it.
    const qint64 copyWindow = ClipboardManager::dictationCopyWindowSeconds;
    texts->addWidget(EditorLabels::secondary(
        tr("Text copied within %1 seconds of your recording will be used").arg(copyWindow), card));
    row->addLayout(texts);
    row->addStretch(1);
    copiedTextSwitch_ = new SwitchButton(tr("Use copied text"), card);
    row->addWidget(copiedTextSwitch_);
    row->addWidget(new InfoButtonView(tr("If enabled, the text you have copied within the last %1 seconds "
                                         "will be included with your prompt to "
                                         "the language model.\n\nFor example copy the content of the email "
                                         "you are replying to so the AI has "
                                         "details from the email.")
                                          .arg(copyWindow),
                                      card));
    card->contentLayout()->addLayout(row);
    // Made here but shown or hidden by showMode(). Turning the switch off changes only the flag,
    // so the template's text stays in the mode and is there again when the switch is turned on.
    contextTemplate_ =
        new ResizingTextView({.placeholder = tr(promptPlaceholder), .isScrollable = true}, card);
    contextTemplate_->setFixedHeight(100);
    card->contentLayout()->addWidget(contextTemplate_);
    return card;
}

QWidget* PromptEditView::makeEmptyState() {
    emptyState_ = new HeaderPanel(this);
    auto* layout = new QVBoxLayout(emptyState_);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* symbol = new SymbolView(QStringLiteral("sparkles"), 30, emptyState_);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(tr("Use Examples to enhance AI output"), emptyState_);
    QFont headingFont = heading->font();
    // Relative to the font in use, so the heading grows with it: 10 points become 14.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* explanation = EditorLabels::secondary(
        tr("Add examples of the voice input and AI output. This shows the AI what it is supposed to do."),
        emptyState_, 1.15);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    layout->addSpacing(2);
    layout->addWidget(explanation);
    layout->addSpacing(12);
    emptyStateAdd_ = new QPushButton(tr("Add Example"), emptyState_);
    ButtonStyles::apply(emptyStateAdd_, ButtonStyle::primaryLarge);
    emptyStateAdd_->setIcon(Symbols::icon(QStringLiteral("plus"), KitColors::onAccent(palette()),
                                          KitColors::secondary(palette()), 16));
    emptyStateAdd_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(emptyStateAdd_, 0, Qt::AlignHCenter);
    return emptyState_;
}

QString PromptEditView::title() const {
    return mode_.mode().name + QStringLiteral(" Prompt");
}

void PromptEditView::showMode() {
    const Mode& mode = mode_.mode();
    // Built from the mode's name on every change, so renaming a mode "Email" to "Letter" turns
    // "Email Prompt" into "Letter Prompt".
    title_->setFullText(title());
    // What the user types comes back here through the working copy. The field then already holds
    // the same text and is left alone; setting it anew with each keystroke could disturb the
    // cursor. Only a change from elsewhere is written into the field.
    if (prompt_->text() != mode.prompt) {
        prompt_->setText(mode.prompt);
    }
    ModeEditorRows::setQuietly(copiedTextSwitch_, mode.contextFromClipboard);
    if (contextTemplate_->text() != mode.contextTemplate) {
        contextTemplate_->setText(mode.contextTemplate);
    }
    contextTemplate_->setVisible(mode.contextFromClipboard);
    // Exactly one of the two is visible, and each has its own add button: the panel while there
    // are no examples, the header row from the first example on.
    emptyState_->setVisible(mode.promptExamples.empty());
    examplesHeader_->setVisible(!mode.promptExamples.empty());
    showExamples();
}

void PromptEditView::showExamples() {
    // Rows are kept by example, so that a row keeps its state (expanded, the cursor) while the list
    // changes around it.
    QHash<QUuid, PromptExampleView*> shown;
    for (PromptExampleView* row : rows_) {
        // Relies on each example having its own id; the id is the only link between a row and its
        // example.
        shown.insert(row->exampleID(), row);
    }
    std::vector<PromptExampleView*> rows;
    for (const PromptExample& example : mode_.mode().promptExamples) {
        // take() removes the row from the map and gives null for an unknown id. With rows A, B, C
        // and examples A, C, D, the rows A and C are used again, D gets a new one, and B is left
        // in the map as the row to remove.
        PromptExampleView* row = shown.take(example.id);
        if (row) {
            row->showExample(example);
        } else {
            row = makeExampleRow(example);
        }
        rows.push_back(row);
    }
    for (PromptExampleView* gone : std::as_const(shown)) {
        // deleteLater() acts only once control is back in the event loop, so the row is hidden now
        // to disappear at once.
        gone->hide();
        gone->deleteLater(); // its menu may be what deleted it
    }
    // Empties the layout so that the rows can be added in the order of the examples. Deleting a
    // layout item does not delete its widget, so the kept rows live on.
    while (QLayoutItem* item = examplesLayout_->takeAt(0)) {
        delete item;
    }
    for (PromptExampleView* row : rows) {
        examplesLayout_->addWidget(row);
    }
    // Last, because the old list was needed above to find the existing rows. From here on rows_
    // holds no pointer to a removed row.
    rows_ = std::move(rows);
}

PromptExampleView* PromptEditView::makeExampleRow(const PromptExample& example) {
    auto* row = new PromptExampleView(example, this);
    // The row sends its example's id along, so an edit reaches the right example even after others
    // were added or removed before it.
    connect(row, &PromptExampleView::edited, this,
            [this](const QUuid& id, const QString& input, const QString& output) {
                mode_.change([&](Mode& m) { PromptExamplesEditing::setExampleTexts(m, id, input, output); });
            });
    // Capturing the row is fine here: it is the sender, so the connection ends when the row is
    // destroyed.
    connect(row, &QWidget::customContextMenuRequested, this, [this, row] { openExampleMenu(row); });
    return row;
}

QMenu* PromptEditView::exampleMenu(const QUuid& id) {
    auto* menu = new QMenu(this);
    // A new menu is made for each request and deletes itself when it closes; one that is never
    // shown stays with this view as its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor color = palette().color(QPalette::Text);
    const QColor disabled = KitColors::secondary(palette());
    // The actions keep the id by value and not the row, because the row can be removed while the
    // menu still exists.
    menu->addAction(Symbols::icon(QStringLiteral("plus.rectangle.on.rectangle"), color, disabled, 16),
                    tr("Duplicate"), this, [this, id] { duplicateExample(id); });
    menu->addAction(Symbols::icon(QStringLiteral("trash"), color, disabled, 16), tr("Delete"), this,
                    [this, id] { deleteExample(id); });
    return menu;
}

void PromptEditView::openExampleMenu(PromptExampleView* row) {
    // popup() returns at once, unlike exec(), so the chosen action runs later from the event loop.
    exampleMenu(row->exampleID())->popup(QCursor::pos());
}

void PromptEditView::addExample() {
    mode_.change([](Mode& m) { PromptExamplesEditing::addExample(m); });
}

void PromptEditView::duplicateExample(const QUuid& id) {
    mode_.change([&id](Mode& m) { PromptExamplesEditing::duplicateExample(m, id); });
}

// The row whose menu was used may be removed as a result of this call, which is why showExamples()
// does not delete rows directly.
void PromptEditView::deleteExample(const QUuid& id) {
    mode_.change([&id](Mode& m) { PromptExamplesEditing::deleteExample(m, id); });
}
