#include "Views/History/RecordingRowRules.h"

namespace RecordingRowRules {

QString previewText(const RecordingMetadata& metadata) {
    if (metadata.llmResult) {
        return *metadata.llmResult;
    }
    return metadata.result.isEmpty() ? QStringLiteral("No result") : metadata.result;
}

bool isSelected(const QUuid& id, const QUuid& selectedID, const QList<QUuid>& selectedIDs) {
    return id == selectedID || selectedIDs.contains(id);
}

} // namespace RecordingRowRules
