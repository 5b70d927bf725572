#pragma once

// What a row of the history list shows: the preview line and whether it is highlighted.

#include "History/RecordingMetadata.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace RecordingRowRules {

// The row's one line: the language model's answer whenever there is one (even empty) as plain
// text, else the result, else "No result". Line breaks and runs of spaces become one space.
QString previewText(const RecordingMetadata& metadata);
// Markdown as one line of plain text: its words without the markers ("# Weekly summary" is
// "Weekly summary", "**bold**" is "bold"), blocks and line breaks as single spaces.
QString plainLine(const QString& markdown);

// Selected as the shown recording or as part of the multiple selection.
bool isSelected(const QUuid& id, const QUuid& selectedID, const QList<QUuid>& selectedIDs);

} // namespace RecordingRowRules
