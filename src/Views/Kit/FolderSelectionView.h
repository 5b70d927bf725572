#pragma once

// The "Change folder..." button: it opens a chooser of one folder (files cannot be chosen) titled
// "Select a Folder" and reports the chosen folder's path through selected(); cancelling reports
// nothing. It shows no path itself: the page shows the current place.

#include "Views/Kit/DesktopActions.h"

#include <QPushButton>

class FolderSelectionView : public QPushButton {
    Q_OBJECT
public:
    explicit FolderSelectionView(DesktopActions desktop, QWidget* parent = nullptr);

Q_SIGNALS:
    void selected(const QString& folder);

private:
    DesktopActions desktop_;
};
