#pragma once

// The rules of the history detail: the views of a recording's text it offers, the one it opens
// in, the text each shows (and copies), and the paragraphs of the segment view.

#include "History/RecordingMetadata.h"

#include <QString>
#include <optional>
#include <vector>

enum class DisplayMode { voice, speakers, ai };

namespace HistoryDetailRules {

// "Voice", "Segments", "AI".
QString shortTitle(DisplayMode mode);

// voice always; speakers with segments; ai with a non-empty language model answer.
std::vector<DisplayMode> displayModeOptions(const RecordingMetadata& metadata);
// True when voice is the only view offered.
bool isDisplayModeSwitchDisabled(const RecordingMetadata& metadata);
// The view another recording opens in: ai, else speakers, else voice.
DisplayMode displayModeFor(const RecordingMetadata& metadata);

// One paragraph of the segment view: consecutive segments of one speaker.
struct HistorySegment {
    std::vector<RecordingSegment> segments;
    QString text;
    float start = 0;
    float end = 0;
    std::optional<qint64> speaker;
};

// A paragraph closes after a segment that ends a sentence (".", "?" or "!" as its last
// character) more than 10 s after the paragraph began, or before a segment of another speaker
// (an absent speaker equals only an absent one), the last segment included.
std::vector<HistorySegment> groupedSegments(const std::vector<RecordingSegment>& segments);

// "Speaker 1" for speaker 0.
QString speakerLabel(qint64 speaker);

// The text of a view: the result, the language model's answer (empty when none), or the
// paragraphs each as "Speaker N: " (when known) and the text, followed by a blank line.
QString textForDisplayMode(const RecordingMetadata& metadata, DisplayMode mode);

} // namespace HistoryDetailRules
