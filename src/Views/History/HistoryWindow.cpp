#include "Views/History/HistoryWindow.h"

#include "History/HistoryManager.h"
#include "Views/History/HistoryDetailView.h"
#include "Views/History/HistoryListView.h"
#include "Views/Kit/WindowFit.h"

#include <QHBoxLayout>
#include <QSplitter>

HistoryWindow::HistoryWindow(HistoryManager& history, HistoryDesktop desktop, QWidget* parent)
    : QWidget(parent), history_(history) {
    setWindowTitle(QStringLiteral("History"));
    setObjectName(QStringLiteral("History"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    list_ = new HistoryListView(history, desktop, splitter);
    detail_ = new HistoryDetailView(desktop, splitter);
    splitter->addWidget(list_);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 620});
    layout->addWidget(splitter);
    connect(&history_, &HistoryManager::selectionChanged, this, &HistoryWindow::showSelected);
    connect(&history_, &HistoryManager::recordingsChanged, this, &HistoryWindow::showSelected);
    WindowFit::resizeToFit(this, QSize(900, 900));
}

void HistoryWindow::present() {
    show();
    raise();
    activateWindow();
}

void HistoryWindow::showSelected() {
    if (const Recording* selected = history_.selectedRecording()) {
        detail_->setRecording(*selected);
    } else if (history_.recordings().empty()) {
        detail_->clearRecording();
    }
}
