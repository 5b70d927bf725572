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

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* inner = item->layout()) {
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
            divider->setEnabled(false);
            layout->addWidget(divider);
        }
        auto* line = new QWidget(parent);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        QLabel* label = plainLabel(row.label, line);
        QLabel* value = plainLabel(row.value, line);
        value->setObjectName(QStringLiteral("value"));
        value->setAccessibleName(row.label);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lineLayout->addWidget(label);
        lineLayout->addStretch();
        lineLayout->addWidget(value);
        layout->addWidget(line);
    }
}

} // namespace

RecordingMetadataView::RecordingMetadataView(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(350);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(QStringLiteral("Recording"), this));
    auto* recordingCard = new SettingsCard(this);
    recordingRows_ = new QVBoxLayout;
    recordingCard->contentLayout()->addLayout(recordingRows_);
    layout->addWidget(recordingCard);
    layout->addSpacing(20);
    layout->addWidget(plainLabel(QStringLiteral("Configuration"), this));
    auto* configurationCard = new SettingsCard(this);
    configurationRows_ = new QVBoxLayout;
    configurationCard->contentLayout()->addLayout(configurationRows_);
    layout->addWidget(configurationCard);
    layout->addSpacing(8);
    layout->addWidget(plainLabel(QStringLiteral("Prompt"), this));
    auto* promptCard = new SettingsCard(this);
    auto* scroll = new QScrollArea(promptCard);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    prompt_ = new SelectableTextView(QString(), scroll);
    prompt_->setAccessibleName(QStringLiteral("Prompt"));
    prompt_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(prompt_);
    scroll->widget()->setAutoFillBackground(false);
    promptCard->contentLayout()->addWidget(scroll);
    layout->addWidget(promptCard, 1);
}

void RecordingMetadataView::setRecording(const Recording& recording) {
    fill(recordingRows_, MetadataPanelRows::recordingRows(recording), this);
    fill(configurationRows_, MetadataPanelRows::configurationRows(recording.metadata), this);
    prompt_->setText(recording.metadata.prompt);
}
