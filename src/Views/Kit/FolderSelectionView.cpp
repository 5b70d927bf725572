/*
 * Turns a click into a folder chooser over the button's window, and emits selected() only when a
 * folder comes back.
 */
#include "Views/Kit/FolderSelectionView.h"

FolderSelectionView::FolderSelectionView(DesktopActions desktop, QWidget* parent)
    : QPushButton(QStringLiteral("Change folder..."), parent), desktop_(std::move(desktop)) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (const auto folder = desktop_.chooseFolder(window(), QStringLiteral("Select a Folder"))) {
            Q_EMIT selected(*folder);
        }
    });
}
