/*
 * Builds the cards of the model list: one for a model that can be downloaded, one for a cloud
 * model and one for a custom model. They share the frame, logo, name column and ratings, and
 * differ in the column at the right end. ModelCard alone changes after construction: download
 * changes and hovering lead to refresh, which reads the manager, stores the progress and redraws,
 * and a click then acts on that stored progress. Both cards that can delete ask first and keep the
 * open question in deleteAlert_, so that a second click does not ask twice.
 */
#include "Views/Models/ModelCards.h"

#include "Models/ModelManager.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsCard.h"
#include "Views/Kit/SymbolView.h"
#include "Views/Models/ModelCardElements.h"
#include "Views/Models/ModelLibraryRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

using ModelLibraryRules::CardState;

// The card's frame filling `owner`, its row returned.
QHBoxLayout* frameRow(QWidget* owner) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    // makeModelCardFrame hands the frame's inner layout back through this variable, so it can be
    // returned only after that call.
    QHBoxLayout* row = nullptr;
    outer->addWidget(makeModelCardFrame(row, owner));
    return row;
}

// Logo and name column, then the flexible space and the ratings.
void addCommonParts(QHBoxLayout* row, const Model& model, QWidget* below, QWidget* owner) {
    // Widgets line up in the order they are added, so the callers add their right-hand column
    // after this call. The stretch of 1 gives the spare width to the name column and keeps the
    // ratings at the right.
    row->addWidget(new ModelImageView(ModelLibraryRules::providerLogoName(model.format.id), owner));
    row->addWidget(makeModelNameColumn(model.name, below, owner), 1);
    row->addWidget(makeModelRatingsView(model.speed, model.accuracy, owner));
    row->addSpacing(8);
}

// Returns null for a model without a language badge, so the caller has to check before adding it
// to a layout.
QWidget* badgeRow(const Model& model, QWidget* parent) {
    const auto badge = ModelLibraryRules::languageBadge(model);
    if (!badge) {
        return nullptr;
    }
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(makeCardLabel(badge->label, 12, 1.0, row));
    layout->addWidget(new InfoButtonView(badge->help, row));
    layout->addStretch();
    return row;
}

} // namespace

ModelCard::ModelCard(ModelManager& modelManager, Model model, std::function<void()> onDownloadStart,
                     QWidget* parent)
    : QWidget(parent), modelManager_(modelManager), model_(std::move(model)),
      onDownloadStart_(std::move(onDownloadStart)) {
    // The parameter has been moved from by now; from here on only the member model_ holds the
    // model.
    setObjectName(model_.id);
    QHBoxLayout* row = frameRow(this);
    auto* below = new QWidget;
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->setSpacing(2);
    if (QWidget* badge = badgeRow(model_, below)) {
        belowLayout->addWidget(badge);
    }
    // Created empty; refresh fills it and shows it only while there is a failure to report.
    failure_ = makeCardLabel(QString(), 11, 1.0, below);
    failure_->setWordWrap(true);
    QPalette errorPalette = failure_->palette();
    errorPalette.setColor(QPalette::WindowText, KitColors::error(errorPalette));
    failure_->setPalette(errorPalette);
    belowLayout->addWidget(failure_);
    addCommonParts(row, model_, below, this);

    // The action column: a click beside the control does nothing.
    auto* action = new QWidget(this);
    action->setFixedWidth(40);
    auto* actionLayout = new QVBoxLayout(action);
    actionLayout->setContentsMargins(0, 4, 0, 0);
    actionLayout->setSpacing(1);
    control_ = new DownloadControl(30, 30, 3, action);
    actionLayout->addWidget(control_, 0, Qt::AlignHCenter);
    actionLayout->addWidget(makeCardLabel(model_.size, 10, 0.7, action), 0, Qt::AlignHCenter);
    row->addWidget(action);

    connect(control_, &DownloadControl::clicked, this, &ModelCard::onControlClicked);
    // The hover state is kept in a member because refresh also runs on download changes and must
    // then draw the same colour again. It shows only on a downloaded model, whose delete symbol
    // turns to the error colour.
    connect(control_, &DownloadControl::hoverChanged, this, [this](bool hovered) {
        deleteIsHovered_ = hovered;
        refresh();
    });
    onDownloadChanges(modelManager_, model_.id, this, [this] { refresh(); });
    // Gives the card its first look without waiting for a change. It has to come last, as refresh
    // uses both control_ and failure_.
    refresh();
}

void ModelCard::refresh() {
    // Read once and stored, so that the symbol, the failure line and the next click all go by the
    // same value.
    shownProgress_ = modelManager_.downloadProgress(model_);
    switch (ModelLibraryRules::cardState(shownProgress_)) {
    case CardState::downloaded:
        control_->setAppearance(QStringLiteral("minus.circle"),
                                deleteIsHovered_ ? KitColors::error(palette())
                                                 : KitColors::secondary(palette()),
                                std::nullopt, QStringLiteral("Delete ") + model_.displayName());
        break;
    case CardState::downloading:
    case CardState::notDownloaded:
        showTransferState(control_, model_, shownProgress_);
        break;
    }
    // A failure is shown only while there is no progress. Once a new attempt stands at 0.01, the
    // text of the last failure disappears, even if the manager still had one.
    const auto failure = shownProgress_ > 0 ? std::nullopt : modelManager_.downloadFailure(model_.id);
    failure_->setText(failure ? QStringLiteral("Download failed: ") + *failure : QString());
    failure_->setVisible(failure.has_value());
}

void ModelCard::onControlClicked() {
    // The click acts as the control looks: on the progress it was drawn with.
    switch (ModelLibraryRules::cardState(shownProgress_)) {
    case CardState::downloaded:
        // Deleting is the one action that asks first; cancelling and starting a download happen at
        // once.
        if (!deleteAlert_) {
            deleteAlert_ = askToDeleteModel(this, model_.name, [this] { modelManager_.deleteModel(model_); });
        }
        break;
    case CardState::downloading:
        modelManager_.cancelDownload(model_);
        break;
    case CardState::notDownloaded:
        modelManager_.downloadModel(model_);
        // The callback is optional, and it runs after the manager has been told to download.
        if (onDownloadStart_) {
            onDownloadStart_();
        }
        break;
    }
}

// Everything is built once from the model and nothing connects to a signal, so the card keeps no
// copy of the model and has no action of its own.
CloudModelCard::CloudModelCard(const Model& model, QWidget* parent) : QWidget(parent) {
    setObjectName(model.id);
    QHBoxLayout* row = frameRow(this);
    addCommonParts(row, model, makeCardLabel(model.format.name, 12, 1.0), this);
    auto* badge = new QWidget(this);
    // The same width, margins and spacing as the action column of ModelCard, so that symbols and
    // captions line up when the cards stand below each other.
    badge->setFixedWidth(40);
    auto* layout = new QVBoxLayout(badge);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(1);
    auto* cloud = new SymbolView(QStringLiteral("cloud.circle"), 30, badge);
    cloud->setColor(KitColors::textAt(palette(), 0.7));
    layout->addWidget(cloud, 0, Qt::AlignHCenter);
    layout->addWidget(makeCardLabel(QStringLiteral("Cloud"), 10, 0.7, badge), 0, Qt::AlignHCenter);
    row->addWidget(badge);
}

// The model is copied into the card, but the click handlers hold the manager by reference, so the
// manager must outlive the card.
CustomModelCard::CustomModelCard(const Model& model, ModelManager& modelManager, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(model.id);
    QHBoxLayout* row = frameRow(this);
    addCommonParts(row, model_, makeCardLabel(model_.format.name, 12, 1.0), this);
    // This call sets delete_, so the signal can be connected only afterwards.
    row->addWidget(makeDeleteColumn(delete_, model_.displayName(), this));
    connect(delete_, &DownloadControl::clicked, this, [this, &modelManager] {
        if (!deleteAlert_) {
            deleteAlert_ = askToDeleteModel(this, model_.name, [this, &modelManager] {
                // The pane drops this card when the manager publishes its lists: copy what the call needs.
                const Model deleted = model_;
                modelManager.deleteCustomModel(deleted);
            });
        }
    });
}
