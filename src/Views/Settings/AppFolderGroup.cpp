/*
 * Leads a folder change from the choice to the shown result. A chosen folder is remembered and a
 * dialog opened without waiting; the move runs later, only from the dialog's confirm button, so
 * cancelling or closing it moves nothing. Afterwards the path is read again and the outcome label
 * filled.
 */
#include "Views/Settings/AppFolderGroup.h"

#include "Core/AppFolders.h"
#include "Views/Kit/ElidedLabel.h"
#include "Views/Kit/FolderSelectionView.h"
#include "Views/Kit/InfoButtonView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/SettingsRow.h"
#include "Views/Kit/WindowAlert.h"
#include "Views/Kit/WrappingLabel.h"

#include <QMessageBox>
#include <QPushButton>

AppFolderGroup::AppFolderGroup(Move move, DesktopActions desktop, QWidget* parent)
    : SettingsGroup(QStringLiteral("App folder location"), parent), move_(std::move(move)),
      path_(new ElidedLabel(appFolderPath())), selection_(new FolderSelectionView(std::move(desktop))),
      outcome_(new WrappingLabel) {
    addRow(SettingsRow::make({path_, selection_,
                              new InfoButtonView(QStringLiteral(
                                  "The folder where all parlavinetto configuration, recordings and modes "
                                  "are saved.\n\nThe default location is ~/Documents/parlavinetto"))}));
    outcome_->hide();
    addRow(outcome_);
    connect(selection_, &FolderSelectionView::selected, this, &AppFolderGroup::folderSelected);
}

QString AppFolderGroup::shownPath() const {
    return path_->fullText();
}

QString AppFolderGroup::outcome() const {
    // Empty also while the group or a parent of it is not on screen, whatever the label holds.
    return outcome_->isVisible() ? outcome_->text() : QString();
}

void AppFolderGroup::folderSelected(const QString& folder) {
    selectedFolder_ = folder;
    // A second choice replaces a dialog that is still open, so a single confirmation refers to the
    // latest folder. The guarded pointer is null once the box is gone, and deleting null does
    // nothing.
    delete confirmation_.data();
    QMessageBox* box =
        makeWindowAlert(QMessageBox::Question, QStringLiteral("Move parlavinetto folder"),
                        QStringLiteral("Are you sure you would like to change the parlavinetto "
                                       "folder location to ") +
                            folder + QStringLiteral("?"),
                        window());
    QPushButton* confirm = box->addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(confirm);
    connect(confirm, &QPushButton::clicked, this, &AppFolderGroup::confirmed);
    confirmation_ = box;
    // Returns at once, which is why the folder is kept in a member for the confirm handler.
    box->open();
}

void AppFolderGroup::confirmed() {
    if (!selectedFolder_) {
        return;
    }
    const auto moved = move_(*selectedFolder_);
    // Read back instead of taken from the choice, so after a refused move the row still names the
    // folder in use.
    path_->setFullText(appFolderPath());
    if (moved) {
        showOutcome(QStringLiteral("The parlavinetto folder is now ") + appFolderPath() + u'.', false);
    } else {
        showOutcome(QStringLiteral("The folder was not moved: ") + moved.error() + u'.', true);
    }
}

void AppFolderGroup::showOutcome(const QString& text, bool failed) {
    // Starts from the group's own palette each time, so a success after a failure loses the error
    // colour.
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText,
                    failed ? KitColors::error(palette()) : palette().color(QPalette::WindowText));
    outcome_->setPalette(colors);
    outcome_->setText(text);
    outcome_->show();
}
