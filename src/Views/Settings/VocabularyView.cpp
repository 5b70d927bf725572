/*
 * Builds the vocabulary page and keeps its widgets in step with a VocabularyModel. Input goes one
 * way, from the field and buttons to the model, and comes back through changed() to refresh(),
 * which updates the field, the Add button, the error and the word rows. shown_ and deleteButtons_
 * describe the rows now on the page and are replaced together.
 */
#include "Views/Settings/VocabularyView.h"

#include "Views/Kit/KitColors.h"
#include "Views/Kit/LayoutRows.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SymbolButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The input row's thin rounded outline, drawn inside its bounds.
class OutlinedRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen one unit wide is centred on its path, so half a unit is taken off each side: in a
        // row 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 100 without being
        // cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(QPen(KitColors::textAt(palette(), 0.5), 1));
        painter.drawPath(path);
    }
};

} // namespace

VocabularyView::VocabularyView(SettingsManager& settings, QWidget* parent)
    : QWidget(parent), model_(settings), field_(new QLineEdit), add_(new QPushButton(QStringLiteral("Add"))),
      error_(new QLabel), list_(new QVBoxLayout) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* explanation = new QLabel(QStringLiteral("Register words that are unique to you, this might be "
                                                  "people's names, a company name, acronyms, slang, or "
                                                  "words from other languages. This will help the voice "
                                                  "model turn your voice into these words correctly."));
    explanation->setWordWrap(true);
    QFont explanationFont = explanation->font();
    explanationFont.setPixelSize(14);
    explanation->setFont(explanationFont);
    explanation->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(explanation);

    auto* section = new QWidget;
    auto* sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(12, 8, 12, 0);
    auto* title = new QLabel(QStringLiteral("Add a new word"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    sectionLayout->addWidget(title);
    auto* input = new OutlinedRow;
    auto* inputLayout = new QHBoxLayout(input);
    inputLayout->setContentsMargins(8, 8, 8, 8);
    field_->setPlaceholderText(QStringLiteral("Word"));
    field_->setAccessibleName(QStringLiteral("Word"));
    // The surrounding row draws the outline, so the field must not add a second one.
    field_->setFrame(false);
    inputLayout->addWidget(field_, 1);
    inputLayout->addWidget(add_);
    sectionLayout->addWidget(input);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->hide();
    sectionLayout->addWidget(error_);
    layout->addWidget(section);

    list_->setContentsMargins(12, 0, 12, 0);
    list_->setSpacing(0);
    layout->addLayout(list_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SettingsScrollView(content));

    connect(field_, &QLineEdit::textChanged, &model_, &VocabularyModel::setNewWord);
    connect(field_, &QLineEdit::returnPressed, &model_, &VocabularyModel::addWord);
    connect(add_, &QPushButton::clicked, &model_, &VocabularyModel::addWord);
    connect(&model_, &VocabularyModel::changed, this, &VocabularyView::refresh);
    refresh();
}

QStringList VocabularyView::shownWords() const {
    return shown_;
}

QAbstractButton* VocabularyView::deleteButton(int index) const {
    // An index outside the rows shown gives null rather than an error.
    return index >= 0 && index < deleteButtons_.size() ? deleteButtons_[index] : nullptr;
}

QString VocabularyView::error() const {
    // isVisible() is also false while the page or a parent of it is hidden, so the result is empty
    // then even if the model holds an error.
    return error_->isVisible() ? error_->text() : QString();
}

void VocabularyView::refresh() {
    // While the user types, the model already has the field's text. Setting it again would move
    // the cursor to the end, which disturbs an edit in the middle of the word.
    if (field_->text() != model_.newWord()) {
        // Without the blocker, clearing the field after an added word would come back through
        // setNewWord().
        const QSignalBlocker quiet(field_);
        field_->setText(model_.newWord());
    }
    add_->setEnabled(model_.canAdd());
    QPalette colors = error_->palette();
    colors.setColor(QPalette::WindowText, KitColors::error(palette()));
    error_->setPalette(colors);
    error_->setText(model_.error());
    error_->setVisible(!model_.error().isEmpty());

    const QStringList words = model_.words();
    // Each typed character leads here through changed(), so the rows are rebuilt only when the
    // words differ. This also keeps a text selection in a row alive while the user types.
    if (words == shown_) {
        return;
    }
    shown_ = words;
    // The click that led here may come from a delete button in one of these rows, and that button
    // is still emitting its signal; it must not be destroyed at once.
    removeRowsLater(list_);
    deleteButtons_.clear();
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString word = words[i];
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 0);
        auto* text = new QLabel(word);
        // A word such as "<b>" is shown as typed and not read as markup.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rowLayout->addWidget(text, 1);
        auto* remove = new SymbolButton(QStringLiteral("trash"), QStringLiteral("Delete ") + word, 16);
        // Appended in the order of the words, so deleteButtons_[i] belongs to shown_[i].
        deleteButtons_ << remove;
        remove->setColor(KitColors::error(palette()));
        // The handler keeps a copy of the word, not its index. With "Qt" listed twice, a click on
        // either row removes both.
        connect(remove, &QAbstractButton::clicked, this, [this, word] { model_.deleteWord(word); });
        rowLayout->addWidget(remove);
        list_->addWidget(row);
        auto* divider = new RowDivider;
        divider->setContentsMargins(0, 6, 0, 0);
        list_->addWidget(divider);
    }
}
