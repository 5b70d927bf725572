/*
 * Builds a search field above a scrolling column of rows and keeps both in step with the
 * HistoryManager. A change of the recordings or of the search text throws the rows away and builds
 * them anew; a change of selection or count only repaints what exists. Scrolling, resizing and
 * rebuilding all lead to one paging check, which starts a background load when the last loaded
 * recording comes into view. Clicks and menus find their recording again by id, since the
 * manager's list may have changed since the row was made.
 */
#include "Views/History/HistoryListView.h"

#include "Core/AppEvents.h"
#include "History/HistoryManager.h"
#include "Views/History/HistoryListRules.h"
#include "Views/History/RecordingRowRules.h"
#include "Views/History/RecordingRowView.h"
#include "Views/Kit/KitColors.h"
#include "Views/Kit/Symbols.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A floor for the width in pixels; rebuild() raises the minimum when the rows need more.
constexpr int leastWidth = 250;

} // namespace

// All child widgets must exist before rebuild() runs at the end, because it writes to the rows,
// the empty text, the progress bar and the count label. The signals are connected before that
// first build.
HistoryListView::HistoryListView(HistoryManager& history, HistoryDesktop desktop, QWidget* parent)
    : QWidget(parent), history_(history), desktop_(std::move(desktop)) {
    setMinimumWidth(leastWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search recordings"));
    search_->setAccessibleName(QStringLiteral("Search recordings"));
    search_->setClearButtonEnabled(true);
    auto* searchHolder = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchHolder);
    searchLayout->setContentsMargins(8, 8, 8, 8);
    searchLayout->addWidget(search_);
    layout->addWidget(searchHolder);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(8, 0, 8, 8);
    contentLayout->setSpacing(8);
    // The rows have a holder of their own, so that appending to its layout keeps them above the
    // empty text, the progress bar and the count, which follow in the outer layout.
    auto* rowsHolder = new QWidget(content);
    rowsLayout_ = new QVBoxLayout(rowsHolder);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    contentLayout->addWidget(rowsHolder);
    emptyState_ = new QLabel(content);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    emptyState_->setTextFormat(Qt::PlainText);
    emptyState_->setAlignment(Qt::AlignCenter);
    emptyState_->setWordWrap(true);
    emptyState_->setContentsMargins(8, 24, 8, 24);
    QPalette emptyPalette = emptyState_->palette();
    emptyPalette.setColor(QPalette::WindowText, KitColors::secondary(palette()));
    emptyState_->setPalette(emptyPalette);
    emptyState_->hide();
    contentLayout->addWidget(emptyState_);
    progress_ = new QProgressBar(content);
    // Equal minimum and maximum of 0 make Qt show a busy indicator instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(QStringLiteral("Loading recordings"));
    progress_->setMaximumHeight(6);
    progress_->hide();
    contentLayout->addWidget(progress_);
    count_ = new QLabel(content);
    count_->setTextFormat(Qt::PlainText);
    count_->setAlignment(Qt::AlignCenter);
    count_->hide();
    contentLayout->addWidget(count_);
    // Takes up the spare height, so that a short list stays at the top.
    contentLayout->addStretch();
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);

    // The flag is cleared before rebuild(), whose footer update then hides the progress bar and
    // whose paging check can ask for a load again.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        isLoadingMore_ = false;
        rebuild();
    });
    connect(&history_, &HistoryManager::recordingsChanged, this, &HistoryListView::rebuild);
    connect(&history_, &HistoryManager::selectionChanged, this, &HistoryListView::updateSelection);
    connect(&history_, &HistoryManager::countChanged, this, &HistoryListView::updateFooter);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryListView::checkPaging);
    // The range changes when rows are added or the window is resized, even if the scroll position
    // stays. Without this a list too short to scroll would depend on the check queued by rebuild()
    // alone.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HistoryListView::checkPaging);
    rebuild();
}

// Replaces all rows, then refreshes in order what depends on them: empty text, search field,
// minimum width, selection and footer. Listeners are told after that, so they can read rows() and
// find the finished list.
void HistoryListView::rebuild() {
    // A row may be the sender of what made the list change (its context menu): it goes later.
    for (RecordingRowView* row : rows_) {
        // Leaving the layout and hiding take effect at once, while deleteLater() waits for the
        // event loop. Without them the old rows would stay visible beside the new ones until then.
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const auto& recordings = history_.recordings();
    for (const Recording* recording : HistoryListRules::filteredRecordings(recordings, search_->text())) {
        auto* row = new RecordingRowView(*recording, rowsLayout_->parentWidget());
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handlers keep the id, not the pointer, which would dangle once the manager's vector
        // changes. They look the recording up when they run, and do nothing if it has gone.
        const QUuid id = recording->id;
        connect(row, &RecordingRowView::clicked, this, [this, id](bool withShift) {
            for (const Recording& entry : history_.recordings()) {
                if (entry.id == id) {
                    history_.selectRecording(entry, withShift);
                    return;
                }
            }
        });
        // Capturing `row` is sound because the row is the sender: the connection ends with it. The
        // position arrives in the row's own coordinates and the menu needs screen coordinates.
        connect(row, &QWidget::customContextMenuRequested, this, [this, id, row](const QPoint& position) {
            for (const Recording& entry : history_.recordings()) {
                if (entry.id == id) {
                    showContextMenu(entry, row->mapToGlobal(position));
                    return;
                }
            }
        });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    const auto empty = HistoryListRules::emptyStateText(recordings.size(), rows_.size());
    emptyState_->setText(empty.value_or(QString()));
    emptyState_->setAccessibleName(empty.value_or(QString()));
    emptyState_->setVisible(empty.has_value());
    search_->setEnabled(HistoryListRules::isSearchEnabled(recordings.size(), search_->text()));
    // As wide as the widest row's date, time and duration, beside the scroll bar.
    setMinimumWidth(std::max(leastWidth, scroll_->widget()->minimumSizeHint().width() +
                                             scroll_->verticalScrollBar()->sizeHint().width() +
                                             2 * scroll_->frameWidth()));
    updateSelection();
    updateFooter();
    Q_EMIT rowsChanged();
    // Put off until control returns to the event loop, so that the check does not run in the
    // middle of a rebuild. With `this` as context, the call is dropped if the list is destroyed
    // first.
    QTimer::singleShot(0, this, &HistoryListView::checkPaging);
}

// Goes over the rows in place, so a click changes the highlighting without a rebuild and the
// scroll position is kept.
void HistoryListView::updateSelection() {
    for (RecordingRowView* row : rows_) {
        row->setSelected(RecordingRowRules::isSelected(row->recordingID(), history_.selectedRecordingID(),
                                                       history_.selectedRecordingIDs()));
    }
}

// Runs after a rebuild, on a changed count and at both ends of a load, so the progress bar follows
// `isLoadingMore_` only if this is called after each change of the flag.
void HistoryListView::updateFooter() {
    progress_->setVisible(isLoadingMore_);
    const auto line = HistoryListRules::countLine(history_.allPulled(), history_.totalRecordingCount());
    count_->setVisible(line.has_value());
    count_->setText(line.value_or(QString()));
}

void HistoryListView::checkPaging() {
    // Guards the back() below, and keeps a hidden list from loading. It also means that a search
    // that keeps no rows loads nothing further.
    if (rows_.empty() || !isVisible()) {
        return;
    }
    // Rows just added have their places only once the layout has run.
    scroll_->widget()->layout()->activate();
    RecordingRowView* last = rows_.back();
    // Under a search the last row may not be the last loaded recording. If 50 are loaded and the
    // search keeps the 3rd and the 12th, the last row is the 12th and nothing is loaded.
    if (!HistoryListRules::shouldLoadMore(last->recordingID(), history_.recordings(), history_.allPulled())) {
        return;
    }
    // mapTo() needs the viewport to be an ancestor of the row, which setWidget() has made it. In a
    // viewport 400 pixels high, a row 60 high at y = 390 intersects and starts the load; one at y
    // = 420 does not.
    const QRect inViewport(last->mapTo(scroll_->viewport(), QPoint(0, 0)), last->size());
    if (inViewport.intersects(scroll_->viewport()->rect())) {
        loadMoreRecordings();
    }
}

void HistoryListView::loadMoreRecordings() {
    // The paging check can fire many times while the user scrolls; the flag lets one request
    // through until it is finished or the search text changes.
    if (isLoadingMore_) {
        return;
    }
    // Set before the request, so that a callback run at once would still leave the flag cleared.
    isLoadingMore_ = true;
    updateFooter();
    // The store outlives the list; a list closed meanwhile is not called back.
    history_.loadAllRecordings([list = QPointer<HistoryListView>(this)] {
        if (!list) {
            return;
        }
        list->finishLoadingMore();
    });
}

// The flag falls before the footer is refreshed, or the progress bar would stay; the signal comes
// last, so its listeners already see isLoadingMore() as false.
void HistoryListView::finishLoadingMore() {
    isLoadingMore_ = false;
    updateFooter();
    Q_EMIT allLoaded();
}

void HistoryListView::showContextMenu(const Recording& recording, const QPoint& globalPosition) {
    // The label and the enabled state follow the number of selected recordings, while "Process
    // again" acts on the recording whose row was clicked.
    const auto state = HistoryListRules::contextMenu(history_.selectedRecordingIDs().size());
    QMenu menu(this);
    const QColor color = palette().color(QPalette::WindowText);
    const QColor disabled = KitColors::textAt(palette(), 0.3);
    QAction* again = menu.addAction(Symbols::icon(QStringLiteral("brain.fill"), color, disabled, 16),
                                    QStringLiteral("Process again"));
    again->setEnabled(state.processAgainEnabled);
    QAction* remove =
        menu.addAction(Symbols::icon(QStringLiteral("trash"), color, disabled, 16), state.deleteLabel);
    // A copy, because exec() runs an event loop of its own: the manager's list may change while
    // the menu is open, and `recording` refers to an entry of that list.
    const Recording chosen = recording;
    connect(again, &QAction::triggered, this, [this, chosen] { processAgain(chosen); });
    connect(remove, &QAction::triggered, this, &HistoryListView::deleteSelected);
    menu.exec(globalPosition);
}

// Walks the recordings rather than the set of ids, so that two calls with the same selection give
// equal lists that can be compared. Selected ids that are not among the recordings add nothing.
QStringList HistoryListView::selectedFolders() const {
    QStringList folders;
    for (const Recording& recording : history_.recordings()) {
        if (history_.selectedRecordingIDs().contains(recording.id)) {
            folders << QDir::cleanPath(recording.folderURL);
        }
    }
    return folders;
}

void HistoryListView::processAgain(const Recording& recording) {
    const QString audio = QDir(recording.folderURL).filePath(QStringLiteral("output.wav"));
    // Checked before the notification is posted, so that a missing file is reported here with its
    // path and no transcription is requested.
    if (!QFileInfo(audio).isFile()) {
        desktop_.showError(this, QStringLiteral("Process again"),
                           QStringLiteral("The audio of this recording is missing, so it cannot be processed "
                                          "again: ") +
                               audio);
        return;
    }
    postNotification(AppEvent::startTranscribeFromFile, QVariant(QUrl::fromLocalFile(audio)));
}

// Asks, checks that the selection is still the one asked about, then deletes. The order matters,
// because the deletion takes no list: it works on whatever the manager has selected at that
// moment.
void HistoryListView::deleteSelected() {
    const qsizetype count = history_.selectedRecordingIDs().size();
    if (count == 0) {
        return;
    }
    const auto label = HistoryListRules::contextMenu(count).deleteLabel;
    // Taken before the question opens; taken later it could not reveal a change.
    const QStringList asked = selectedFolders();
    if (!desktop_.confirm(this, HistoryListRules::deleteQuestion(count), label)) {
        return;
    }
    // A dictation saved while the question was open selects its own recording: the answer is
    // about the recordings that were selected when it was asked.
    if (selectedFolders() != asked) {
        desktop_.showError(this, label,
                           QStringLiteral("The selection changed while the question was open, so nothing "
                                          "was deleted."));
        return;
    }
    const auto outcome = history_.deleteSelectedRecordings();
    // A deletion may succeed in part, so the failures are listed one to a line.
    if (!outcome.failures.isEmpty()) {
        desktop_.showError(this, label,
                           QStringLiteral("Some recordings could not be deleted:\n") +
                               outcome.failures.join(u'\n'));
    }
}
