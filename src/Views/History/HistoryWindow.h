#pragma once

// The history window: the list of recordings beside the detail of the selected one. Created
// once; closing hides it, and the search text and the sidebar setting survive a reopening. Its
// frame is kept under the name "History" from one start to the next.

#include "Views/History/HistoryDesktop.h"

#include <QWidget>

class HistoryDetailView;
class HistoryListView;
class HistoryManager;
class QSplitter;
class WindowFrameMemory;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(HistoryManager& history, HistoryDesktop desktop = HistoryDesktop::system(),
                           QWidget* parent = nullptr);

    void present();
    HistoryListView* list() const { return list_; }
    HistoryDetailView* detail() const { return detail_; }

private:
    void showSelected();
    void makeRoomForSidebar();

    HistoryManager& history_;
    QSplitter* splitter_;
    HistoryListView* list_;
    HistoryDetailView* detail_;
    WindowFrameMemory* frame_;
};
