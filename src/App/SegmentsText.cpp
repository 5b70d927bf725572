/*
 * Joins segment texts in order, either as one run or under speaker headings.
 */
#include "App/SegmentsText.h"

#include <optional>

QString formatSegmentsText(const std::vector<RecordingSegment>& segments, bool diarize) {
    QString text;
    if (!diarize) {
        for (const RecordingSegment& segment : segments) {
            text += u' ' + segment.text;
        }
        return text;
    }
    // The first segment compares with "no previous speaker": a first segment without a speaker
    // therefore gets no heading.
    std::optional<std::optional<qint64>> previous;
    bool first = true;
    for (const RecordingSegment& segment : segments) {
        // previous is dereferenced only after the first segment has set it. Speakers none, 0, 0, 1
        // give no heading, "Me", no heading, "Speaker 2".
        const bool same = first ? !segment.speaker.has_value() : *previous == segment.speaker;
        if (same) {
            text += u' ' + segment.text;
        } else {
            // A missing speaker is not equal to 0, so after a known one it is headed "Speaker 2",
            // just like speaker 1.
            const QString label = segment.speaker == 0
                                      ? QStringLiteral("Me")
                                      : QStringLiteral("Speaker %1").arg(segment.speaker.value_or(1) + 1);
            text += QStringLiteral("\n\n**") + label + QStringLiteral("**\n") + segment.text;
        }
        previous = segment.speaker;
        first = false;
    }
    return text;
}
