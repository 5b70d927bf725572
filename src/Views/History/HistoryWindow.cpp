#include "Views/History/HistoryWindow.h"

#include "History/HistoryManager.h"
#include "Views/History/HistoryDetailView.h"
#include "Views/History/HistoryListView.h"
#include "Views/Kit/WindowFrameMemory.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QSplitter>
#include <algorithm>

HistoryWindow::HistoryWindow(HistoryManager& history, HistoryDesktop desktop, QWidget* parent)
    : QWidget(parent), history_(history) {
    setWindowTitle(QStringLiteral("History"));
    setObjectName(QStringLiteral("History"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    list_ = new HistoryListView(history, desktop, splitter_);
    detail_ = new HistoryDetailView(desktop, splitter_);
    splitter_->addWidget(list_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({280, 620});
    layout->addWidget(splitter_);
    connect(&history_, &HistoryManager::selectionChanged, this, &HistoryWindow::showSelected);
    connect(list_, &HistoryListView::rowsChanged, this, &HistoryWindow::showSelected);
    connect(detail_, &HistoryDetailView::sidebarToggled, this, [this](bool shown) {
        if (shown) {
            makeRoomForSidebar();
        }
    });
    frame_ = new WindowFrameMemory(*this, QStringLiteral("History"), QSize(900, 900));
    frame_->restore();
}

void HistoryWindow::present() {
    show();
    raise();
    activateWindow();
}

void HistoryWindow::makeRoomForSidebar() {
    // The sidebar takes a column of its own: the list gives up its extra width first, then the
    // window grows, and moves left where the screen ends on its right. The columns' minimums are
    // read from the columns themselves: the window's layout learns of the sidebar only later.
    const int needed = width() - splitter_->width() + splitter_->minimumSizeHint().width();
    QRect wanted(geometry().topLeft(), QSize(std::max(width(), needed), height()));
    if (const QScreen* shown = screen()) {
        const QRect available = shown->availableGeometry();
        const int leftEdge = geometry().left() - frameGeometry().left();
        const int rightEdge = frameGeometry().right() - geometry().right();
        const int overflow = wanted.right() + rightEdge - available.right();
        if (overflow > 0) {
            wanted.moveLeft(std::max(available.left() + leftEdge, wanted.left() - overflow));
        }
    }
    if (wanted != geometry()) {
        setGeometry(wanted);
    }
}

void HistoryWindow::showSelected() {
    // With no row in the list (no recordings, or a search that keeps none) there is nothing to
    // show; the selection stays for when the search is cleared.
    if (list_->rows().empty()) {
        detail_->clearRecording();
    } else if (const Recording* selected = history_.selectedRecording()) {
        detail_->setRecording(*selected);
    }
}
