/*
 * Shows one model with its download state and passes the user's clicks to the model manager. No
 * download state is kept here: refresh() derives what is visible from the manager's progress
 * figure, once at construction and again whenever the manager reports a change for this model. The
 * clicks themselves do not touch the widgets, so the display follows the manager and not the
 * button pressed.
 */
#include "Views/Onboarding/ModelDownloadControl.h"

#include "Models/ModelManager.h"
#include "Views/Kit/ButtonStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The parameter is moved into model_ first, so from here on the texts and handlers must use the
// member, not `model`.
ModelDownloadControl::ModelDownloadControl(ModelManager& modelManager, Model model, QWidget* parent)
    : SettingsCard(parent), modelManager_(modelManager), model_(std::move(model)),
      download_(new QPushButton(QStringLiteral("Download"))), stop_(new QPushButton(QStringLiteral("Stop"))),
      progress_(new QProgressBar), status_(new QLabel) {
    auto* name = new QLabel(model_.displayName());
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* details =
        new QLabel(model_.size + QStringLiteral(" · ") +
                   (model_.isEnglish() ? QStringLiteral("English only") : QStringLiteral("Every language")));
    details->setTextFormat(Qt::PlainText);
    details->setForegroundRole(QPalette::PlaceholderText);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name);
    texts->addWidget(details);

    status_->setTextFormat(Qt::PlainText);
    // The manager's progress is a fraction, while the bar takes whole numbers; a thousand steps
    // keep its movement fine. A progress of 0.4567 becomes 456.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(120);
    progress_->setAccessibleName(QStringLiteral("Download progress"));
    ButtonStyles::apply(download_, ButtonStyle::tertiary);
    ButtonStyles::apply(stop_, ButtonStyle::tertiary);
    download_->setAccessibleName(QStringLiteral("Download ") + model_.displayName());
    stop_->setAccessibleName(QStringLiteral("Stop download"));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(status_);
    row->addWidget(progress_);
    row->addWidget(download_);
    row->addWidget(stop_);
    contentLayout()->addLayout(row);

    connect(download_, &QPushButton::clicked, this, [this] {
        // Told first: a download that cannot start says so before this returns.
        Q_EMIT downloadStarted();
        modelManager_.downloadModel(model_);
    });
    // The row changes once the manager reports the new state, not at the click.
    connect(stop_, &QPushButton::clicked, this, [this] { modelManager_.cancelDownload(model_); });
    connect(&modelManager_, &ModelManager::downloadStateChanged, this, [this](const QString& id) {
        // The signal is sent for any model's download, so other ids are ignored.
        if (id == model_.id) {
            refresh();
        }
    });
    // Needed at the start as well: the file may already be there, or a download begun elsewhere
    // may be running, before any signal arrives.
    refresh();
}

// One number gives three states that exclude each other: 1.0 or more means on disk, anything
// between 0 and 1 means running, and 0 offers the download. At 0.25 the bar stands at 250 beside
// "Stop"; at 1.0 both disappear and "Downloaded" takes their place.
void ModelDownloadControl::refresh() {
    const double progress = modelManager_.downloadProgress(model_);
    const bool onDisk = progress >= 1.0;
    const bool running = progress > 0 && !onDisk;
    download_->setVisible(!onDisk && !running);
    stop_->setVisible(running);
    progress_->setVisible(running);
    progress_->setValue(int(progress * 1000));
    status_->setVisible(onDisk);
    status_->setText(onDisk ? QStringLiteral("Downloaded") : QString());
}
