#pragma once

#include <QString>

// One speaker of a recording.
struct RecordingSpeaker {
    QString name;

    bool operator==(const RecordingSpeaker&) const = default;
};
