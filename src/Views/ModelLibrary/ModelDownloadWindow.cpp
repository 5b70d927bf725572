/*
 * Draws one model's download as a symbol, a ring and a status line, and turns a click into the
 * matching manager call. A change reported for the model runs refresh(), which reads progress and
 * failure from the manager afresh and passes them through forProgress() and downloadStatusText().
 * A click goes through forProgress() too, so what the control shows and what it does come from one
 * mapping. onControlClicked() redraws nothing itself; the new look comes with the manager's next
 * change.
 */
#include "Views/ModelLibrary/ModelDownloadWindow.h"

#include "Models/ModelManager.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/WindowFit.h"
#include "Views/ModelLibrary/ModelCardElements.h"
#include "Views/ModelLibrary/ModelLibraryRules.h"

#include <QLabel>
#include <QVBoxLayout>

// A progress of 0.42 gives the stop symbol, a ring at 0.42 and Click::cancel. Zero, a negative
// value and NaN leave the switch by its last case and share the download state below it.
DownloadPromptState DownloadPromptState::forProgress(double progress) {
    switch (ModelLibraryRules::cardState(progress)) {
    case ModelLibraryRules::CardState::downloaded:
        return {QStringLiteral("arrow.down.circle.fill"), Tint::green, std::nullopt, Click::none};
    case ModelLibraryRules::CardState::downloading:
        return {QStringLiteral("stop.circle"), Tint::text, progress, Click::cancel};
    case ModelLibraryRules::CardState::notDownloaded:
        break;
    }
    return {QStringLiteral("arrow.down.circle.fill"), Tint::accent, 0.0, Click::download};
}

QString downloadStatusText(double progress, const std::optional<QString>& failure) {
    switch (ModelLibraryRules::cardState(progress)) {
    case ModelLibraryRules::CardState::downloaded:
        return QStringLiteral("Downloaded");
    case ModelLibraryRules::CardState::downloading:
        // Rounded for display, so 0.996 reads "Downloading 100 %" while the state is still
        // downloading; "Downloaded" waits for exactly 1.0.
        return QStringLiteral("Downloading %1 %").arg(qRound(progress * 100));
    case ModelLibraryRules::CardState::notDownloaded:
        break;
    }
    // Reached only without progress, so a failure left from an earlier attempt stays out of sight
    // while a new one runs.
    if (failure) {
        return QStringLiteral("The download failed: ") + *failure +
               QStringLiteral("\nClick the download button to try again.");
    }
    return {};
}

ModelDownloadWindow::ModelDownloadWindow(ModelManager& modelManager, Model model, QWidget* parent)
    : QWidget(parent), modelManager_(modelManager), model_(std::move(model)) {
    setWindowTitle(QStringLiteral("Download model"));
    setObjectName(QStringLiteral("ModelDownload"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Download ") + model_.name + QStringLiteral(" model"), this);
    // Plain text keeps a model name with markup characters from being rendered as rich text, which
    // QLabel would otherwise detect by itself.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setPixelSize(17);
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    auto* message = new QLabel(QStringLiteral("Your mode has the ") + model_.name +
                                   QStringLiteral(" model selected but you dont have it downloaded. Hit the "
                                                  "download button below to install it."),
                               this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);

    control_ = new DownloadControl(64, 72, 6, this);
    column->addWidget(control_, 0, Qt::AlignHCenter);
    QLabel* size = makeCardLabel(model_.size, 14, 1.0, this);
    size->setAccessibleName(QStringLiteral("Size ") + model_.size);
    column->addWidget(size, 0, Qt::AlignHCenter);

    status_ = makeCardLabel(QString(), 12, 1.0, this);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);
    column->addStretch();

    connect(control_, &DownloadControl::clicked, this, &ModelDownloadWindow::onControlClicked);
    // control_ and status_ have no initial value, so both must exist before anything can call
    // refresh().
    onDownloadChanges(modelManager_, model_.id, this, [this] { refresh(); });
    // The width is fixed before the first refresh(), which works out the minimum height of the
    // wrapped texts from width().
    setFixedWidth(350);
    WindowFit::resizeToFit(this, QSize(350, sizeHint().height()));
    refresh();
}

void ModelDownloadWindow::refresh() {
    const double progress = modelManager_.downloadProgress(model_);
    const auto failure = modelManager_.downloadFailure(model_.id);
    const DownloadPromptState state = DownloadPromptState::forProgress(progress);
    std::optional<QColor> color;
    QString action;
    switch (state.tint) {
    case DownloadPromptState::Tint::accent:
        color = KitColors::accent(palette());
        break;
    case DownloadPromptState::Tint::green:
        color = QColor(0x34, 0xa8, 0x53);
        break;
    case DownloadPromptState::Tint::text:
        break;
    }
    switch (state.click) {
    case DownloadPromptState::Click::download:
        action = QStringLiteral("Download ") + model_.displayName();
        break;
    case DownloadPromptState::Click::cancel:
        action = QStringLiteral("Stop downloading ") + model_.displayName();
        break;
    case DownloadPromptState::Click::none:
        action = model_.displayName() + QStringLiteral(" is downloaded");
        break;
    }
    control_->setAppearance(state.symbol, color, state.ring, action);
    const QString status = downloadStatusText(progress, failure);
    status_->setText(status);
    // Starts from the label's own palette so that its other roles survive. The text colour is set
    // in both cases, which undoes the error colour once a retry makes progress; the condition
    // matches the one under which downloadStatusText() prints the reason.
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, progress <= 0 && failure
                                               ? KitColors::error(this->palette())
                                               : this->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
    // An empty line is hidden so that it takes no room; text and visibility must be settled before
    // the height is computed below.
    status_->setVisible(!status.isEmpty());
    // Never lower than its texts at its width: a failure's reason takes more lines.
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

void ModelDownloadWindow::onControlClicked() {
    // Asks for the progress again instead of remembering what was drawn: a download that finished
    // since the last redraw yields Click::none, and a failed one at 0 yields Click::download,
    // which is the retry.
    switch (DownloadPromptState::forProgress(modelManager_.downloadProgress(model_)).click) {
    case DownloadPromptState::Click::none:
        break;
    case DownloadPromptState::Click::cancel:
        modelManager_.cancelDownload(model_);
        break;
    case DownloadPromptState::Click::download:
        modelManager_.downloadModel(model_);
        break;
    }
}
