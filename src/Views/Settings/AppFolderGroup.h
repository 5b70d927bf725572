#pragma once

// The "App folder location" group of the configuration page: where the application folder is,
// and "Change folder..." to move it. A chosen folder is confirmed in a dialog first; the move
// itself is the caller's (refused while a dictation runs, safe on failure), and its outcome is
// shown under the row, wrapped however long the path: the new place, or why the folder stayed
// where it was.

#include "Foundation/Result.h"
#include "Views/Kit/DesktopActions.h"
#include "Views/Kit/SettingsGroup.h"

#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <optional>

class ElidedLabel;
class FolderSelectionView;
class WrappingLabel;

class AppFolderGroup : public SettingsGroup {
    Q_OBJECT
public:
    using Move = std::function<Result<void, QString>(const QString& toPath)>;

    AppFolderGroup(Move move, DesktopActions desktop, QWidget* parent = nullptr);

    QString shownPath() const;
    QString outcome() const;
    FolderSelectionView* folderSelection() const { return selection_; }
    // The confirmation while it is open.
    QMessageBox* confirmation() const { return confirmation_; }
    const std::optional<QString>& selectedFolder() const { return selectedFolder_; }

private:
    void folderSelected(const QString& folder);
    void confirmed();
    void showOutcome(const QString& text, bool failed);

    Move move_;
    ElidedLabel* path_;
    FolderSelectionView* selection_;
    WrappingLabel* outcome_;
    QPointer<QMessageBox> confirmation_;
    std::optional<QString> selectedFolder_;
};
