/*
 * Stateless decisions for the history list: each function takes counts, ids or recordings and
 * returns what to show, so nothing is remembered between calls. The view filters the recordings
 * first, then feeds the loaded and the shown counts to the other functions to choose its texts and
 * enabled states.
 */
#include "Views/History/HistoryListRules.h"

#include "Views/History/RecordingRowRules.h"

namespace HistoryListRules {

// The pointers returned point into `recordings` itself, so they hold only while that vector lives
// unchanged.
std::vector<const Recording*> filteredRecordings(const std::vector<Recording>& recordings,
                                                 const QString& searchText) {
    std::vector<const Recording*> kept;
    kept.reserve(recordings.size());
    for (const Recording& recording : recordings) {
        const RecordingMetadata& metadata = recording.metadata;
        if (searchText.isEmpty() || metadata.result.contains(searchText, Qt::CaseInsensitive) ||
            metadata.rawResult.contains(searchText, Qt::CaseInsensitive) ||
            (metadata.llmResult &&
             (metadata.llmResult->contains(searchText, Qt::CaseInsensitive) ||
              RecordingRowRules::plainLine(*metadata.llmResult).contains(searchText, Qt::CaseInsensitive)))) {
            kept.push_back(&recording);
        }
    }
    return kept;
}

bool shouldLoadMore(const QUuid& id, const std::vector<Recording>& recordings, bool allPulled) {
    // The emptiness test must come before back(), which is undefined on an empty vector.
    return !allPulled && !recordings.empty() && recordings.back().id == id;
}

std::optional<QString> countLine(bool allPulled, int totalRecordingCount) {
    // A total of 50 still gives no line; 51 gives "51 recordings".
    if (!allPulled || totalRecordingCount <= 50) {
        return std::nullopt;
    }
    return QString::number(totalRecordingCount) + QStringLiteral(" recordings");
}

ContextMenu contextMenu(qsizetype selectedCount) {
    // A count of 0 is worded like 1.
    const bool several = selectedCount >= 2;
    return {!several, several ? QStringLiteral("Delete Recordings") : QStringLiteral("Delete Recording")};
}

std::optional<QString> emptyStateText(size_t loadedCount, size_t shownCount) {
    // Tested first because with nothing loaded nothing is shown either, and the search text would
    // then be blamed for an empty history.
    if (loadedCount == 0) {
        return QStringLiteral("No recordings yet");
    }
    if (shownCount == 0) {
        return QStringLiteral("No recordings match");
    }
    return std::nullopt;
}

bool isSearchEnabled(size_t loadedCount, const QString& searchText) {
    return loadedCount > 0 || !searchText.isEmpty();
}

QString deleteQuestion(qsizetype count) {
    if (count == 1) {
        return QStringLiteral("Delete this recording? Its audio and text are removed from disk.");
    }
    return QStringLiteral("Delete %1 recordings? Their audio and text are removed from disk.").arg(count);
}

} // namespace HistoryListRules
