/*
 * Builds a fixed-width column of three cards once, in the constructor, and refills it for each
 * recording. setRecording() gets two lists of rows from MetadataPanelRows and hands each to
 * fill(), which deletes the row widgets of the last recording and creates new ones. The prompt
 * view stays and only receives new text. The two row layouts are members because they are the
 * places to refill, and the widget they sit in becomes the parent of the new rows.
 */
#include "Views/History/RecordingMetadataView.h"

#include "Views/History/MetadataPanelRows.h"
#include "Views/Kit/SelectableTextView.h"
#include "Views/Kit/SettingsCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// QLabel guesses the format by default, so a value that looks like HTML would be rendered;
// PlainText shows it literally.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// takeAt(0) gives up ownership of the item and moves the rest up, so the loop ends on null when
// the layout is empty. Deleting an item leaves its widget alive, hence the separate delete; a
// spacer has neither widget nor layout.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* inner = item->layout()) {
            // A nested layout is its own item: its contents go here, the layout itself with the
            // delete below.
            clear(inner);
        }
        delete item;
    }
}

void fill(QVBoxLayout* layout, const std::vector<MetadataPanelRows::Row>& rows, QWidget* parent) {
    clear(layout);
    for (const auto& row : rows) {
        if (row.dividerBefore) {
            auto* divider = new QFrame(parent);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            // Disabled, the line is drawn in the palette's disabled colours.
            divider->setEnabled(false);
            layout->addWidget(divider);
        }
        // The label keeps its line; a value longer than the rest of it wraps, flush right.
        auto* line = new QWidget(parent);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 2, 0, 2);
        QLabel* label = plainLabel(row.label, line);
        label->setObjectName(QStringLiteral("label"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        QLabel* value = plainLabel(row.value, line);
        value->setObjectName(QStringLiteral("value"));
        // A screen reader says which value it is: "Language: English".
        value->setAccessibleName(row.label + QStringLiteral(": ") + row.value.trimmed());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The row's height must follow the value's width, or wrapped lines would be cut off.
        wrapping.setHeightForWidth(true);
        value->setSizePolicy(wrapping);
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Keeps room for about eight characters beside a long label, whose width is fixed: 56
        // pixels where a character averages 7.
        value->setMinimumWidth(value->fontMetrics().averageCharWidth() * 8);
        lineLayout->addWidget(label);
        lineLayout->addSpacing(12);
        lineLayout->addWidget(value, 1);
        layout->addWidget(line);
    }
}

} // namespace

RecordingMetadataView::RecordingMetadataView(QWidget* parent) : QWidget(parent) {
    // As wide as its own column, whatever the values hold: a long one wraps.
    setFixedWidth(350);
    setAccessibleName(QStringLiteral("Recording details"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Where the window is too low for the cards, the panel scrolls; else the prompt card takes
    // the height that is left.
    auto* panelScroll = new QScrollArea(this);
    panelScroll->setObjectName(QStringLiteral("metadataScroll"));
    // The panel is stretched to the viewport, which gives the prompt card spare height to take.
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new QWidget(panelScroll);
    auto* layout = new QVBoxLayout(panel);
    panelScroll->setWidget(panel);
    outer->addWidget(panelScroll);
    layout->addWidget(plainLabel(QStringLiteral("Recording"), panel));
    auto* recordingCard = new SettingsCard(panel);
    recordingRows_ = new QVBoxLayout;
    recordingCard->contentLayout()->addLayout(recordingRows_);
    layout->addWidget(recordingCard);
    layout->addSpacing(20);
    layout->addWidget(plainLabel(QStringLiteral("Configuration"), panel));
    auto* configurationCard = new SettingsCard(panel);
    configurationRows_ = new QVBoxLayout;
    configurationCard->contentLayout()->addLayout(configurationRows_);
    layout->addWidget(configurationCard);
    layout->addSpacing(8);
    layout->addWidget(plainLabel(QStringLiteral("Prompt"), panel));
    auto* promptCard = new SettingsCard(panel);
    // It takes what is left of the height, at least 120, whatever the prompt's length.
    promptCard->setMinimumHeight(120);
    auto* scroll = new QScrollArea(promptCard);
    // Ignored drops the height hint, so a long prompt scrolls inside its card instead of making
    // the panel taller.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    prompt_ = new SelectableTextView(QString(), scroll);
    prompt_->setAccessibleName(QStringLiteral("Prompt"));
    prompt_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(prompt_);
    // Must follow setWidget(), which switches the widget's background filling on; off again, the
    // card shows through.
    scroll->widget()->setAutoFillBackground(false);
    promptCard->contentLayout()->addWidget(scroll);
    layout->addWidget(promptCard, 1);
}

// May be called repeatedly. Pointers to row widgets from an earlier call are invalid afterwards,
// since both row layouts are emptied first.
void RecordingMetadataView::setRecording(const Recording& recording) {
    fill(recordingRows_, MetadataPanelRows::recordingRows(recording), recordingRows_->parentWidget());
    fill(configurationRows_, MetadataPanelRows::configurationRows(recording.metadata),
         configurationRows_->parentWidget());
    prompt_->setText(recording.metadata.prompt);
}
