#pragma once

// The sidebar of the history window: a search field over the loaded recordings and their rows,
// newest first. A click selects a row, a Shift-click a range; reaching the last loaded row
// loads the rest in the background. The context menu processes a recording's audio again or
// deletes the selected recordings, after asking.

#include "Views/History/HistoryDesktop.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class HistoryManager;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class RecordingRowView;
struct Recording;

class HistoryListView : public QWidget {
    Q_OBJECT
public:
    HistoryListView(HistoryManager& history, HistoryDesktop desktop, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QScrollArea* scrollArea() const { return scroll_; }
    const std::vector<RecordingRowView*>& rows() const { return rows_; }
    QLabel* countLabel() const { return count_; }
    // What the list says while it has no rows; hidden otherwise.
    QLabel* emptyState() const { return emptyState_; }
    bool isLoadingMore() const { return isLoadingMore_; }

    // The context menu's actions, as the menu runs them.
    void processAgain(const Recording& recording);
    void deleteSelected();

Q_SIGNALS:
    // Everything has been loaded after reaching the end of the list.
    void allLoaded();
    // The rows were built anew (the recordings or the search changed).
    void rowsChanged();

private:
    void rebuild();
    void updateSelection();
    void updateFooter();
    void checkPaging();
    void loadMoreRecordings();
    void finishLoadingMore();
    void showContextMenu(const Recording& recording, const QPoint& globalPosition);
    // The folders of the selected recordings, in the list's order.
    QStringList selectedFolders() const;

    HistoryManager& history_;
    HistoryDesktop desktop_;
    QLineEdit* search_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    QLabel* emptyState_;
    QProgressBar* progress_;
    QLabel* count_;
    std::vector<RecordingRowView*> rows_;
    bool isLoadingMore_ = false;
};
