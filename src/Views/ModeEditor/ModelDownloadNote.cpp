/*
 * Shows a warning line with a download button for the one model held in model_. showFor() sets
 * that model, and a change or failure of its download leads to refresh(), which builds the text
 * anew from the model manager's progress and failure. Since model_ changes only in showFor(), the
 * note goes away when that is called without a model.
 */
#include "Views/ModeEditor/ModelDownloadNote.h"

#include "Models/ModelManager.h"
#include "Views/Kit/KitColors.h"
#include "Views/ModelLibrary/ModelDownloadWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ModelDownloadNote::ModelDownloadNote(ModelManager& modelManager,
                                     std::function<void(const Model&)> showDownload, QWidget* parent)
    : QWidget(parent), modelManager_(modelManager), showDownload_(std::move(showDownload)),
      text_(new QLabel(this)), download_(new QPushButton(QStringLiteral("Download…"), this)) {
    // A name or failure text with angle brackets is shown as it is, not read as markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, KitColors::error(palette));
    text_->setPalette(palette);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 4);
    row->addWidget(text_, 1);
    row->addWidget(download_, 0, Qt::AlignTop);
    connect(download_, &QPushButton::clicked, this, [this] {
        if (model_ && showDownload_) {
            showDownload_(*model_);
        }
    });
    connect(&modelManager_, &ModelManager::downloadStateChanged, this, [this](const QString& id) {
        // The signal names its model; one about another model changes nothing here.
        if (model_ && model_->id == id) {
            refresh();
        }
    });
    connect(&modelManager_, &ModelManager::downloadFailed, this, [this](const QString& id) {
        if (model_ && model_->id == id) {
            refresh();
        }
    });
    hide();
}

void ModelDownloadNote::showFor(const std::optional<Model>& missing) {
    model_ = missing;
    refresh();
}

void ModelDownloadNote::refresh() {
    setVisible(model_.has_value());
    if (!model_) {
        return;
    }
    const QString status = downloadStatusText(modelManager_.downloadProgress(*model_),
                                              modelManager_.downloadFailure(model_->id));
    // The status goes on a second line; without one the text is a single sentence, "Standard
    // (English) is not downloaded."
    text_->setText(model_->displayName() + QStringLiteral(" is not downloaded.") +
                   (status.isEmpty() ? QString() : u'\n' + status));
}
