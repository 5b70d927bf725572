/*
 * Edits the model's draft, which stays the one source of what the fields show. A keystroke goes
 * from a field to a draft setter, the model emits changed, and refresh copies draft, mode and
 * error back into the widgets; the setters drop equal text, which ends that round trip. The
 * shortcuts press the buttons, so keyboard and mouse share one path into the model. How the
 * buttons are arranged depends on the sheet's width and on their labels, so it is worked out again
 * after a resize and after a refresh.
 */
#include "Views/Settings/ReplacementSheet.h"

#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/KeyHintButton.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SymbolButton.h"
#include "Views/Settings/ReplacementsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

ReplacementSheet::ReplacementSheet(ReplacementsModel& model, QWidget* parent)
    : QWidget(parent), model_(model),
      original_(new ResizingTextView(
          {.placeholder = QStringLiteral("Original"), .lineLimit = 1, .canHaveNewLineCharacters = false})),
      replacement_(
          new ResizingTextView({.placeholder = QStringLiteral("Replacement"), .isScrollable = true})),
      delete_(new SymbolButton(QStringLiteral("trash"), QStringLiteral("Delete replacement"), 18)),
      cancel_(new KeyHintButton(QStringLiteral("Esc"), QStringLiteral("Cancel"))),
      primary_(new KeyHintButton(QStringLiteral("Ctrl+Enter"), QString())), error_(new QLabel),
      actions_(new QBoxLayout(QBoxLayout::LeftToRight)) {
    setMaximumWidth(sheetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    auto* heading = new QLabel(QStringLiteral("Text replacement"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.5);
    heading->setFont(headingFont);
    heading->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("Replace this")));
    layout->addWidget(original_);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("With this")));
    replacement_->setFixedHeight(100);
    layout->addWidget(replacement_);

    delete_->setColor(KitColors::error(palette()));
    ButtonStyles::apply(cancel_, ButtonStyle::secondary);
    ButtonStyles::apply(primary_, ButtonStyle::primary);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 8);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    actions_->addWidget(cancel_, 0, Qt::AlignRight);
    actions_->addWidget(primary_, 0, Qt::AlignRight);
    buttons->addLayout(actions_);
    layout->addLayout(buttons);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    layout->addWidget(error_);

    connect(original_, &ResizingTextView::textEdited, &model_, &ReplacementsModel::setDraftOriginal);
    connect(replacement_, &ResizingTextView::textEdited, &model_, &ReplacementsModel::setDraftWith);
    // The model finds the entry by id alone, so unsaved edits in the draft do not get in the way.
    connect(delete_, &QAbstractButton::clicked, this, [this] { model_.remove(model_.draft()); });
    connect(cancel_, &QPushButton::clicked, &model_, &ReplacementsModel::closeSheet);
    connect(primary_, &QPushButton::clicked, &model_, &ReplacementsModel::save);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while the focus is in the sheet or one of its children; elsewhere in the
    // window Escape keeps its own meaning.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancel_, &QPushButton::click);
    // Qt reports the main Return key and the keypad's Enter as different keys, so both get a
    // shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* commit = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        commit->setContext(Qt::WidgetWithChildrenShortcut);
        connect(commit, &QShortcut::activated, primary_, [this] {
            if (primary_->isEnabled()) {
                primary_->click();
            }
        });
    }
    connect(&model_, &ReplacementsModel::changed, this, &ReplacementSheet::refresh);
    // The next replacement begins where the last one did.
    connect(&model_, &ReplacementsModel::nextDraftStarted, this,
            [this] { original_->editor()->setFocus(Qt::OtherFocusReason); });
    // Connecting emits nothing, so the first state is fetched by hand.
    refresh();
}

// isVisible() is also false while a parent is hidden, so the result is empty when the sheet is off
// screen, even if the label still holds a text.
QString ReplacementSheet::error() const {
    return error_->isVisible() ? error_->text() : QString();
}

void ReplacementSheet::refresh() {
    original_->setText(model_.draft().original);
    replacement_->setText(model_.draft().with);
    delete_->setVisible(model_.isEditing());
    primary_->setLabel(model_.isEditing() ? QStringLiteral("Save") : QStringLiteral("Create & draft new"));
    primary_->setEnabled(!model_.isIncomplete());
    ButtonStyles::setDisabledLook(primary_, model_.isIncomplete());
    QPalette colors = error_->palette();
    colors.setColor(QPalette::WindowText, KitColors::error(palette()));
    error_->setPalette(colors);
    error_->setText(model_.error());
    // ReplacementsView shows the same text on the page while the sheet is closed; the two
    // conditions exclude each other.
    error_->setVisible(model_.isSheetShown() && !model_.error().isEmpty());
    // The new label or the trash button may need a different width, and no resize event need
    // follow.
    primary_->updateGeometry();
    arrangeButtons();
}

QSize ReplacementSheet::sizeHint() const {
    return {sheetWidth, QWidget::sizeHint().height()};
}

void ReplacementSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeButtons();
}

// With 12-pixel margins, a spacing of 6 and buttons 80 and 200 wide, one row needs 24 + 80 + 6 +
// 200 = 310 pixels. A visible trash button of 30 raises that to 346, so a sheet 340 wide stacks
// the buttons while editing but not while creating.
void ReplacementSheet::arrangeButtons() {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = actions_->spacing();
    int oneRow = margins.left() + margins.right() + cancel_->sizeHint().width() + spacing +
                 primary_->sizeHint().width();
    // isHidden() reports the button's own state; isVisible() would be false while the whole
    // overlay is hidden and leave the trash button out of the sum.
    if (!delete_->isHidden()) {
        oneRow += delete_->sizeHint().width() + spacing;
    }
    actions_->setDirection(width() >= oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}
