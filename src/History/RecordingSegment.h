#pragma once

// One timed piece of a transcript: its text and where it lies in the recording, in seconds.
// Every recogniser returns these beside the whole text.

#include <QString>
#include <optional>

struct RecordingSegment {
    QString text;
    float start = 0.0f; // seconds from the start of the recording
    float end = 0.0f;
    std::optional<float> confidence;
    std::optional<int> speaker;

    bool operator==(const RecordingSegment&) const = default;
};
