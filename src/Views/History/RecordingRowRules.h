#pragma once

// What a row of the history list shows: the preview line and whether it is highlighted.

#include "History/RecordingMetadata.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace RecordingRowRules {

// The language model's answer whenever there is one (even empty), else the result, else
// "No result".
QString previewText(const RecordingMetadata& metadata);

// Selected as the shown recording or as part of the multiple selection.
bool isSelected(const QUuid& id, const QUuid& selectedID, const QList<QUuid>& selectedIDs);

} // namespace RecordingRowRules
