/*
 * Lays out the three library cards on one shared row: logo, name column, ratings, then an action
 * column. A local model's card works as a loop: a click calls the manager, a published change runs
 * refresh(), and refresh() reads the progress again and redraws the control and the failure label.
 * The progress it drew with is kept and decides what the next click does. The cloud card has no
 * such loop, and both kinds of deletion reach the manager through a confirmation alert.
 */
#include "Views/ModelLibrary/ModelCards.h"

#include "Models/ModelManager.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsCard.h"
#include "Views/Kit/SymbolView.h"
#include "Views/ModelLibrary/ModelCardElements.h"
#include "Views/ModelLibrary/ModelLibraryRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

using ModelLibraryRules::CardState;

// The card's frame filling `owner`, its row returned.
QHBoxLayout* frameRow(QWidget* owner) {
    // The layout has no margins, so the frame covers the whole card. makeModelCardFrame hands the
    // row back through its reference argument, so the row can be returned only after that call.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* row = nullptr;
    outer->addWidget(makeModelCardFrame(row, owner));
    return row;
}

// Logo and name column, then the flexible space and the ratings.
void addCommonParts(QHBoxLayout* row, const Model& model, QWidget* below, QWidget* owner) {
    row->addWidget(new ModelImageView(ModelLibraryRules::providerLogoName(model.format.id), owner));
    // This is the one part added with a stretch factor, so it takes the spare width and pushes the
    // ratings and the action column to the right edge.
    row->addWidget(makeModelNameColumn(model.name, below, owner), 1);
    row->addWidget(makeModelRatingsView(model.speed, model.accuracy, owner));
    row->addSpacing(8);
}

// Returns null for a model without a language badge, so the caller adds nothing to the column and
// no empty line is left above the failure text.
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
    // The `model` parameter has been moved from by now, so the body must read `model_` instead.
    setObjectName(model_.id);
    QHBoxLayout* row = frameRow(this);
    auto* below = new QWidget;
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->setSpacing(2);
    if (QWidget* badge = badgeRow(model_, below)) {
        belowLayout->addWidget(badge);
    }
    failure_ = makeCardLabel(QString(), 11, 1.0, below);
    failure_->setWordWrap(true);
    QPalette errorPalette = failure_->palette();
    errorPalette.setColor(QPalette::WindowText, KitColors::error(errorPalette));
    failure_->setPalette(errorPalette);
    belowLayout->addWidget(failure_);
    addCommonParts(row, model_, below, this);

    // The action column: a click beside the control does nothing.
    control_ = new DownloadControl(30, 30, 3);
    row->addWidget(makeActionColumn(control_, model_.size, this));

    connect(control_, &DownloadControl::clicked, this, &ModelCard::onControlClicked);
    connect(control_, &DownloadControl::hoverChanged, this, [this](bool hovered) {
        // Hovering is remembered in every state, though only the delete control uses it. A
        // download that ends under the pointer therefore gets its hovered look at once.
        deleteIsHovered_ = hovered;
        refresh();
    });
    onDownloadChanges(modelManager_, model_.id, this, [this] { refresh(); });
    // The first draw comes last because refresh() uses `control_` and `failure_`, which have no
    // value until the lines above create them.
    refresh();
}

void ModelCard::refresh() {
    shownProgress_ = modelManager_.downloadProgress(model_);
    switch (ModelLibraryRules::cardState(shownProgress_)) {
    case CardState::downloaded:
        showDeleteState(control_, model_, deleteIsHovered_);
        break;
    case CardState::downloading:
    case CardState::notDownloaded:
        showTransferState(control_, model_, shownProgress_);
        break;
    }
    // A failure is looked up only while no progress is shown. At progress 0.4 the label is emptied
    // and hidden, even if an earlier attempt failed; at 0 a recorded reason appears.
    const auto failure = shownProgress_ > 0 ? std::nullopt : modelManager_.downloadFailure(model_.id);
    failure_->setText(failure ? QStringLiteral("Download failed: ") + *failure : QString());
    failure_->setVisible(failure.has_value());
}

void ModelCard::onControlClicked() {
    // The click acts as the control looks: on the progress it was drawn with.
    switch (ModelLibraryRules::cardState(shownProgress_)) {
    case CardState::downloaded:
        // The QPointer turns null once the alert is destroyed, so repeated clicks cannot stack
        // alerts, yet a later click can ask again.
        if (!deleteAlert_) {
            // Named as on the card, where sibling models share a name and differ by their badge.
            deleteAlert_ =
                askToDeleteModel(this, model_.displayName(), [this] { modelManager_.deleteModel(model_); });
        }
        break;
    case CardState::downloading:
        modelManager_.cancelDownload(model_);
        break;
    case CardState::notDownloaded:
        modelManager_.downloadModel(model_);
        // The callback is optional, and calling an empty std::function would throw.
        if (onDownloadStart_) {
            onDownloadStart_();
        }
        break;
    }
}

CloudModelCard::CloudModelCard(const Model& model, QWidget* parent) : QWidget(parent) {
    setObjectName(model.id);
    QHBoxLayout* row = frameRow(this);
    addCommonParts(row, model, makeCardLabel(model.format.name, 12, 1.0), this);
    auto* cloud = new SymbolView(QStringLiteral("cloud.circle"), 30);
    cloud->setColor(KitColors::textAt(palette(), 0.7));
    row->addWidget(makeActionColumn(cloud, QStringLiteral("Cloud"), this));
}

CustomModelCard::CustomModelCard(const Model& model, ModelManager& modelManager, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(model.id);
    QHBoxLayout* row = frameRow(this);
    addCommonParts(row, model_, makeCardLabel(model_.format.name, 12, 1.0), this);
    row->addWidget(makeDeleteColumn(delete_, model_, this));
    // The manager is captured by reference and must outlive the card. The connection has to follow
    // makeDeleteColumn, which sets `delete_`.
    connect(delete_, &DownloadControl::clicked, this, [this, &modelManager] {
        if (!deleteAlert_) {
            // A model "Fast" with the format name "OpenAI" is asked about as "Fast (OpenAI)",
            // which tells apart equal names under different providers.
            const QString named = model_.name + QStringLiteral(" (") + model_.format.name + u')';
            deleteAlert_ = askToDeleteModel(this, named, [this, &modelManager] {
                // The pane drops this card when the manager publishes its lists: copy what the call needs.
                const Model deleted = model_;
                modelManager.deleteCustomModel(deleted);
            });
        }
    });
}
