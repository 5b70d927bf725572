/*
 * Shows the stored replacements as rows and lays the editor over them. The view owns the model;
 * buttons, rows and the dimmed layer call it, and its changed signal leads to refresh, which
 * brings texts, error, rows and overlay in line with it. Because typing in the editor also emits
 * changed, refresh runs at each edit and must not disturb rows or focus when nothing relevant is
 * different. The overlay is a child outside the page's layout, so the view sizes and raises it
 * itself.
 */
#include "Views/Settings/ReplacementsView.h"

#include "Views/Kit/ButtonStyles.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/HeaderPanel.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/LayoutRows.h"
#include "Views/Kit/ResizingTextView.h"
#include "Views/Kit/SettingsGroup.h"
#include "Views/Kit/SettingsScrollView.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Kit/Symbols.h"
#include "Views/Settings/ReplacementSheet.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString examplesText =
    QStringLiteral("link calendar → https://calendar.example.com/15-minute-meeting\n\n"
                   "semicolon → ;\n\n"
                   "Open AI → OpenAI®\n\n"
                   "Jon  → John\n\n"
                   "Intro greeting → Hey wanted to make an intro here, have chatted with both..");

// One line of the entry's text, at most `width` wide and narrower when the page is.
QLabel* rowText(const QString& text, int width) {
    // Line breaks become spaces to keep the row one line high: "Hi", a break and "Jon" show as "Hi
    // Jon".
    auto* label = new ElidedLabel(QString(text).replace(u'\n', u' '));
    label->setElideMode(Qt::ElideRight);
    label->setMaximumWidth(width);
    return label;
}

// The panel of the editor: clicks inside it stay there.
class Panel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // An ignored mouse event goes on to the parent widget, here the overlay, whose press handler
    // closes the sheet. Accepting it keeps a click on the panel's empty parts from doing that.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// The dimmed layer over the page with the editor panel at its right edge.
class Overlay final : public QWidget {
public:
    Overlay(QWidget* parent, ReplacementsModel& model) : QWidget(parent), model_(model) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Black at alpha 128 of 255 darkens the page by about half and leaves it readable.
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        model_.closeSheet();
    }

private:
    ReplacementsModel& model_;
};

} // namespace

// The row keeps its own copy of the entry. Strong focus makes it reachable by Tab as well as by
// click, which the key handling and the focus colours rely on, and the accessible name and
// description carry the texts in full where the labels may cut them.
ReplacementRow::ReplacementRow(const Replacement& replacement, QWidget* parent)
    : QWidget(parent), replacement_(replacement) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(replacement.original);
    setAccessibleDescription(replacement.with);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    // The stretch factors 4 and 5 match the maximum widths 200 and 250, so both columns give way
    // in about the same proportion on a narrow page.
    layout->addWidget(rowText(replacement.original, 200), 4);
    layout->addWidget(rowText(replacement.with, 250), 5);
    layout->addStretch(1);
    layout->addWidget(new SymbolView(QStringLiteral("chevron.right"), 14));
}

void ReplacementRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row calls the click off, as with an ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
}

void ReplacementRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT deleteRequested();
        return;
    }
    // Keys not used here, such as Tab or the arrows, go to the base class, which leaves them to
    // the parent.
    QWidget::keyPressEvent(event);
}

void ReplacementRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* remove =
        menu.addAction(Symbols::icon(QStringLiteral("trash"), palette().color(QPalette::WindowText),
                                     KitColors::secondary(palette()), 16),
                       QStringLiteral("Delete"));
    // The menu asks for deletion by the same signal as the Delete key, so the view handles both in
    // one place.
    connect(remove, &QAction::triggered, this, &ReplacementRow::deleteRequested);
    menu.exec(event->globalPos());
}

void ReplacementRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the middle of the one-pixel pen on pixel centres. Without it the
    // border would blur over two pixels and be cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // QWidget repaints when the focus comes or goes, so these colours follow it without further
    // code.
    painter.fillPath(path, KitColors::textAt(palette(), hasFocus() ? 0.1 : 0.05));
    painter.setPen(QPen(hasFocus() ? KitColors::accent(palette()) : KitColors::textAt(palette(), 0.25), 1));
    painter.drawPath(path);
}

// The order matters: headerCard and the lines after it create the widgets that refresh writes to,
// and overlay and sheet must exist before the first refresh, which reads both. The sheet connects
// itself to the model before the view does, so its fields are already up to date when the view's
// refresh opens the overlay.
ReplacementsView::ReplacementsView(SettingsManager& settings, QWidget* parent)
    : QWidget(parent), model_(settings), overlay_(nullptr), sheet_(nullptr) {
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(8);
    contentLayout->addWidget(headerCard());
    error_ = new QLabel;
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->hide();
    contentLayout->addWidget(error_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    contentLayout->addLayout(rowsLayout_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SettingsScrollView(content));

    // Given a parent but no place in the outer layout, the overlay lies on top of the scroll view
    // instead of taking room beside it.
    overlay_ = new Overlay(this, model_);
    auto* panel = new Panel(overlay_);
    // A child widget paints no background by default, so the dimmed layer would show through the
    // panel.
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Window);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    sheet_ = new ReplacementSheet(model_, panel);
    panelLayout->addWidget(sheet_);
    // The sheet keeps to the top while the panel fills the page's full height.
    panelLayout->addStretch(1);
    auto* overlayLayout = new QHBoxLayout(overlay_);
    overlayLayout->setContentsMargins(0, 0, 0, 0);
    overlayLayout->setSpacing(0);
    // The stretch takes the width the panel does not ask for: on a page 1000 wide the sheet gets
    // its 400 and about 600 stay dimmed and clickable.
    overlayLayout->addStretch(1);
    auto* edge = new QFrame(overlay_);
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Plain);
    QPalette edgeColors = edge->palette();
    edgeColors.setColor(QPalette::WindowText, KitColors::textAt(edgeColors, 0.3));
    edge->setPalette(edgeColors);
    overlayLayout->addWidget(edge);
    overlayLayout->addWidget(panel);
    // An explicit hide keeps the overlay from appearing together with the page when that is first
    // shown.
    overlay_->hide();

    connect(&model_, &ReplacementsModel::changed, this, &ReplacementsView::refresh);
    refresh();
}

// Also sets create_, examplesButton_ and examples_. The examples button gets its text in refresh,
// since that depends on the model.
QWidget* ReplacementsView::headerCard() {
    auto* card = new HeaderPanel;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);

    auto* title = new QLabel(QStringLiteral("Text Replacements"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* description = new QLabel(QStringLiteral(
        "Correct spelling, inject links, expand acronyms and create useful macros and snippets."));
    description->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(description);
    create_ = new QPushButton(QStringLiteral("Create Replacement"));
    ButtonStyles::apply(create_, ButtonStyle::primary);
    connect(create_, &QPushButton::clicked, &model_, &ReplacementsModel::createReplacement);
    auto* top = new QHBoxLayout;
    top->addLayout(texts, 1);
    top->addWidget(create_, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    examplesButton_ = new QPushButton;
    examplesButton_->setFlat(true);
    examplesButton_->setCursor(Qt::PointingHandCursor);
    examplesButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(examplesButton_, &QPushButton::clicked, &model_, &ReplacementsModel::toggleExamples);
    layout->addWidget(examplesButton_, 0, Qt::AlignLeading);

    examples_ = new QWidget;
    auto* examplesLayout = new QVBoxLayout(examples_);
    examplesLayout->setContentsMargins(0, 0, 0, 0);
    examplesLayout->addWidget(new RowDivider);
    auto* examplesLabel = new QLabel(examplesText);
    // The label would otherwise guess the format; plain text shows the examples character for
    // character.
    examplesLabel->setTextFormat(Qt::PlainText);
    examplesLabel->setWordWrap(true);
    examplesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    examplesLayout->addWidget(examplesLabel);
    layout->addWidget(examples_);
    return card;
}

// isHidden() tells whether the examples are switched off themselves, so the answer also holds
// while the page is not on screen. isSheetShown() asks the overlay in the same way.
bool ReplacementsView::showsExamples() const {
    return !examples_->isHidden();
}

bool ReplacementsView::isSheetShown() const {
    return !overlay_->isHidden();
}

QList<ReplacementRow*> ReplacementsView::rows() const {
    QList<ReplacementRow*> rows;
    for (int i = 0; i < rowsLayout_->count(); ++i) {
        // Items without a widget and widgets of other types give a null pointer and are skipped;
        // the result is in display order.
        if (auto* row = qobject_cast<ReplacementRow*>(rowsLayout_->itemAt(i)->widget())) {
            rows << row;
        }
    }
    return rows;
}

void ReplacementsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the overlay, so it has to follow the page's size here.
    overlay_->setGeometry(rect());
}

void ReplacementsView::rebuildRows() {
    const QList<Replacement> replacements = model_.replacements();
    // Typing in the editor and toggling the examples leave the list equal. Without this test each
    // keystroke would replace the rows, and a row would lose its focus.
    if (replacements == shownReplacements_) {
        return;
    }
    shownReplacements_ = replacements;
    // This can run inside a row's own clicked or deleteRequested signal, with that row's handler
    // still on the call stack, so the row must outlive this call.
    removeRowsLater(rowsLayout_);
    for (const Replacement& replacement : replacements) {
        auto* row = new ReplacementRow(replacement);
        // The lambdas hold copies of the entry, not its index, so they do not depend on the row's
        // position in the list.
        connect(row, &ReplacementRow::clicked, this,
                [this, replacement] { model_.editReplacement(replacement); });
        connect(row, &ReplacementRow::deleteRequested, this,
                [this, replacement] { model_.remove(replacement); });
        rowsLayout_->addWidget(row);
    }
}

void ReplacementsView::refresh() {
    examplesButton_->setText(model_.showsExamples() ? QStringLiteral("Hide examples")
                                                    : QStringLiteral("Show examples"));
    QPalette linkColors = examplesButton_->palette();
    linkColors.setColor(QPalette::ButtonText, palette().color(QPalette::Link));
    examplesButton_->setPalette(linkColors);
    examples_->setVisible(model_.showsExamples());
    QPalette errorColors = error_->palette();
    errorColors.setColor(QPalette::WindowText, KitColors::error(palette()));
    error_->setPalette(errorColors);
    error_->setText(model_.error());
    // While the sheet is open it shows the error itself.
    error_->setVisible(!model_.isSheetShown() && !model_.error().isEmpty());
    rebuildRows();
    // Must be read before setVisible changes the answer. It is true just on the step from closed
    // to open.
    const bool opening = model_.isSheetShown() && overlay_->isHidden();
    overlay_->setGeometry(rect());
    overlay_->setVisible(model_.isSheetShown());
    overlay_->raise();
    if (opening) {
        // Focus moves on opening alone; doing it at each refresh would pull the cursor out of the
        // "With this" field while typing. It also makes the sheet's shortcuts work at once, as
        // they need the focus inside it.
        sheet_->originalField()->editor()->setFocus(Qt::OtherFocusReason);
    }
}
