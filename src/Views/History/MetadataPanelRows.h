#pragma once

// The rows of a recording's metadata panel: the Recording card (durations and date) and the
// Configuration card (mode, models, language, options, version). A divider stands before each
// row whose `dividerBefore` is set.

#include "History/Recording.h"

#include <QString>
#include <vector>

namespace MetadataPanelRows {

struct Row {
    QString label;
    QString value;
    bool dividerBefore = false;
};

std::vector<Row> recordingRows(const Recording& recording);
// Without a Mode row the card begins with the divider that stands under it.
std::vector<Row> configurationRows(const RecordingMetadata& metadata);

} // namespace MetadataPanelRows
