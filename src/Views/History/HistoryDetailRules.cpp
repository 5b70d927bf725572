/*
 * Derives what the history detail shows from a recording's metadata alone, without keeping any
 * state. The offered modes, the opening mode and the disabled flag rest on the same two tests, a
 * non-empty answer and the presence of segments, and must change together. The speakers text is
 * built from the same paragraphs that groupedSegments returns.
 */
#include "Views/History/HistoryDetailRules.h"

namespace HistoryDetailRules {

namespace {

bool hasAnswer(const RecordingMetadata& metadata) {
    return metadata.llmResult && !metadata.llmResult->isEmpty();
}

bool endsSentence(const QString& text) {
    return !text.isEmpty() && (text.back() == u'.' || text.back() == u'?' || text.back() == u'!');
}

// Spaces and tabs off both ends; line feeds stay.
QString trimmedOfSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto isSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space;
    };
    while (first < last && isSpace(text[first])) {
        ++first;
    }
    while (last > first && isSpace(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

} // namespace

// The return after the switch covers a value outside the enum.
QString shortTitle(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::voice:
        return QStringLiteral("Voice");
    case DisplayMode::speakers:
        return QStringLiteral("Segments");
    case DisplayMode::ai:
        return QStringLiteral("AI");
    }
    return {};
}

// The order of the pushes is the order in which the modes are offered.
std::vector<DisplayMode> displayModeOptions(const RecordingMetadata& metadata) {
    std::vector<DisplayMode> options{DisplayMode::voice};
    if (!metadata.segments.empty()) {
        options.push_back(DisplayMode::speakers);
    }
    if (hasAnswer(metadata)) {
        options.push_back(DisplayMode::ai);
    }
    return options;
}

bool isDisplayModeSwitchDisabled(const RecordingMetadata& metadata) {
    return !hasAnswer(metadata) && metadata.segments.empty();
}

DisplayMode displayModeFor(const RecordingMetadata& metadata) {
    if (hasAnswer(metadata)) {
        return DisplayMode::ai;
    }
    return metadata.segments.empty() ? DisplayMode::voice : DisplayMode::speakers;
}

// The paragraph under construction lives in `open`, which takes its start and speaker from its
// first segment. With one speaker, segments at 0–6 s and 6–11 s that both end in "." form one
// paragraph: 6 is not above 10, but 11 is. A span of exactly 10 s stays open. No segments give no
// paragraphs.
std::vector<HistorySegment> groupedSegments(const std::vector<RecordingSegment>& segments) {
    std::vector<HistorySegment> groups;
    std::optional<HistorySegment> open;
    for (size_t i = 0; i < segments.size(); ++i) {
        const RecordingSegment& segment = segments[i];
        if (!open) {
            open = HistorySegment{{segment}, segment.text, segment.start, segment.end, segment.speaker};
        } else {
            // Joined with exactly one space, whatever spacing the segment brought; the first
            // segment's text is kept as it is.
            open->text += u' ' + trimmedOfSpaces(segment.text);
            open->segments.push_back(segment);
            open->end = segment.end;
        }
        const bool longSentence = segment.end - open->start > 10.0f && endsSentence(segment.text);
        const bool speakerChanges = i + 1 < segments.size() && segments[i + 1].speaker != open->speaker;
        if (longSentence || speakerChanges) {
            groups.push_back(std::move(*open));
            // A moved-from optional still holds a value, so without the reset the next segment
            // would be appended to it.
            open.reset();
        }
    }
    // Flushes the last paragraph when neither rule closed it inside the loop.
    if (open) {
        groups.push_back(std::move(*open));
    }
    return groups;
}

QString speakerLabel(qint64 speaker) {
    return QStringLiteral("Speaker ") + QString::number(speaker + 1);
}

QString textForDisplayMode(const RecordingMetadata& metadata, DisplayMode mode) {
    switch (mode) {
    case DisplayMode::voice:
        return metadata.result;
    case DisplayMode::ai:
        return metadata.llmResult.value_or(QString());
    case DisplayMode::speakers: {
        QString text;
        for (const HistorySegment& group : groupedSegments(metadata.segments)) {
            if (group.speaker) {
                text += speakerLabel(*group.speaker) + QStringLiteral(": ");
            }
            text += group.text + QStringLiteral("\n\n");
        }
        return text;
    }
    }
    return {};
}

} // namespace HistoryDetailRules
