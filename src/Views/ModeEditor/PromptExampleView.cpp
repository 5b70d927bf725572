/*
 * Builds a collapsible card that edits one example's input and output, with a one-line preview of
 * the input in its header. The constructor assembles the header button and the editors, starts
 * collapsed and fills in the texts through showExample. Typing in either editor leads to
 * reportEdit, which refreshes the preview and emits `edited`. Of the example only the id is
 * stored; the current texts live in the editors.
 */
#include "Views/ModeEditor/PromptExampleView.h"

#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SymbolView.h"
#include "Views/ModeEditor/EditorLabels.h"
#include "Views/ModeEditor/PromptExamplesEditing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* captionLabel(const QString& text, QWidget* parent) {
    QLabel* label = EditorLabels::secondary(text, parent, 0.85);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

// Members are initialised in the order of their declaration, so `header_` and `editors_` must stay
// declared before the children that take them as parent.
PromptExampleView::PromptExampleView(const PromptExample& example, QWidget* parent)
    : SettingsCard(parent), id_(example.id), header_(new QPushButton(this)),
      preview_(new ElidedLabel(QString(), header_)),
      chevron_(new SymbolView(QStringLiteral("chevron.up"), 12, header_)), editors_(new QWidget(this)),
      input_(new ResizingTextView({.placeholder = tr("An example of your dictated voice input")}, editors_)),
      output_(new ResizingTextView(
          {.placeholder = tr("An example of the output you want from the AI language model")}, editors_)) {
    // Makes Qt emit customContextMenuRequested instead of handling the click here, which lets the
    // owner open its own menu.
    setContextMenuPolicy(Qt::CustomContextMenu);

    header_->setFlat(true);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setAccessibleName(tr("Example"));
    header_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(10, 8, 10, 8);
    auto* title = new QLabel(tr("Example"), header_);
    preview_->setElideMode(Qt::ElideRight);
    preview_->setTextFormat(Qt::PlainText);
    QPalette tertiary = preview_->palette();
    tertiary.setColor(QPalette::WindowText, KitColors::textAt(tertiary, 0.45));
    preview_->setPalette(tertiary);
    // With its size hint ignored, a long preview takes the leftover width and is elided instead of
    // widening the card.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLayout->addWidget(title);
    headerLayout->addWidget(preview_, 1);
    headerLayout->addWidget(chevron_);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A QPushButton computes its size from its own text and icon, not from a layout inside it, so
    // the row's height is set by hand.
    header_->setMinimumHeight(headerLayout->sizeHint().height());
    connect(header_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });

    auto* editorsLayout = new QVBoxLayout(editors_);
    editorsLayout->setContentsMargins(10, 0, 10, 10);
    editorsLayout->addWidget(captionLabel(tr("Input"), editors_));
    editorsLayout->addWidget(input_);
    editorsLayout->addSpacing(4);
    editorsLayout->addWidget(captionLabel(tr("Output"), editors_));
    editorsLayout->addWidget(output_);
    connect(input_, &ResizingTextView::textEdited, this, &PromptExampleView::reportEdit);
    connect(output_, &ResizingTextView::textEdited, this, &PromptExampleView::reportEdit);

    contentLayout()->setContentsMargins(0, 0, 0, 0);
    contentLayout()->addWidget(header_);
    contentLayout()->addWidget(editors_);
    editors_->hide();
    showExample(example);
}

void PromptExampleView::setExpanded(bool expanded) {
    expanded_ = expanded;
    editors_->setVisible(expanded);
    chevron_->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"));
}

void PromptExampleView::showExample(const PromptExample& example) {
    // An editor that already holds the text is left alone, so showing an edit again does not
    // replace the text under the user's cursor.
    if (input_->text() != example.input) {
        input_->setText(example.input);
    }
    if (output_->text() != example.output) {
        output_->setText(example.output);
    }
    preview_->setFullText(PromptExamplesEditing::preview(example.input));
}

QString PromptExampleView::previewText() const {
    return preview_->fullText();
}

void PromptExampleView::reportEdit() {
    preview_->setFullText(PromptExamplesEditing::preview(input_->text()));
    Q_EMIT edited(id_, input_->text(), output_->text());
}
