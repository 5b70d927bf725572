#pragma once

// The rules of the history list, apart from its widgets: which recordings a search keeps, when
// reaching a row loads the rest, the count line, the context menu's items and the delete
// question.

#include "History/Recording.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace HistoryListRules {

// The loaded recordings in their order; with a search text, those whose result, raw result or
// language model's answer (as written, or as the row shows it, without its Markdown) contains
// it, ignoring case. The text is not trimmed.
std::vector<const Recording*> filteredRecordings(const std::vector<Recording>& recordings,
                                                 const QString& searchText);

// Whether showing the row of `id` loads the rest: it is the last loaded recording and not
// everything is loaded yet.
bool shouldLoadMore(const QUuid& id, const std::vector<Recording>& recordings, bool allPulled);

// "143 recordings" once everything is loaded and there are more than a page; else none.
std::optional<QString> countLine(bool allPulled, int totalRecordingCount);

struct ContextMenu {
    bool processAgainEnabled = true;
    QString deleteLabel;
};
ContextMenu contextMenu(qsizetype selectedCount);

// What the list says where it has no rows: "No recordings yet" while nothing is loaded, "No
// recordings match" when the search keeps none; none while it shows rows.
std::optional<QString> emptyStateText(size_t loadedCount, size_t shownCount);
// The search field is of use while there are recordings to search, or a text to clear.
bool isSearchEnabled(size_t loadedCount, const QString& searchText);

// The question asked before deleting `count` recordings.
QString deleteQuestion(qsizetype count);

} // namespace HistoryListRules
