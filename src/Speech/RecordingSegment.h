#pragma once

// One timed piece of recognised text, as every recognition path returns it and as a recording's
// metadata stores it. Times are seconds from the start of the recording.

#include <QString>
#include <optional>

struct RecordingSegment {
    QString text;
    float start = 0;
    float end = 0;
    std::optional<float> confidence;
    std::optional<qint64> speaker;

    bool operator==(const RecordingSegment&) const = default;
};
