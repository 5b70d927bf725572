/*
 * Joins recognised pieces into one text and a list of timed segments, in a single pass that keeps
 * the input's order. The text is the plain concatenation of the pieces used, so the spacing
 * between them comes from the pieces themselves.
 */
#include "Speech/TranscriptAssembly.h"

#include <algorithm>
#include <optional>

namespace {

// 150 becomes 1.5; the division is done in double and narrowed only afterwards.
float seconds(int64_t centiseconds) {
    return float(double(centiseconds) / 100.0);
}

// Only the space character is removed; tabs and line breaks stay. A text of nothing but spaces
// becomes empty.
QString trimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

Transcript assembleSegments(const std::vector<WhisperSegmentPiece>& segments) {
    Transcript transcript;
    for (const auto& segment : segments) {
        const QString raw = QString::fromStdString(segment.text);
        transcript.segments.push_back({trimSpaces(raw), seconds(segment.t0), seconds(segment.t1), {}, {}});
        transcript.text += raw;
    }
    return transcript;
}

Transcript assembleWords(const std::vector<std::vector<WhisperTokenPiece>>& segments) {
    Transcript transcript;
    // Bytes are gathered first: one character may be split over two tokens.
    struct PendingWord {
        std::string text;
        int64_t t0;
        int64_t t1;
    };
    // Kept outside the loops so that a word can go on into the next segment. The tokens " Hel"
    // (0–20), "lo" (20–35) and " you" (35–60) give " Hello" from 0 to 0.35 and " you" from 0.35 to
    // 0.6, leading spaces included.
    std::optional<PendingWord> pending;
    auto close = [&transcript](const PendingWord& word) {
        const QString text = QString::fromStdString(word.text);
        transcript.text += text;
        transcript.segments.push_back({text, seconds(word.t0), seconds(word.t1), {}, {}});
    };
    for (const auto& tokens : segments) {
        for (const auto& token : tokens) {
            if (token.special)
                continue;
            if (!pending) {
                pending = PendingWord{token.text, token.t0, token.t1};
            } else if (!token.text.empty() && token.text.front() == ' ') {
                close(*pending);
                pending = PendingWord{token.text, token.t0, token.t1};
            } else {
                pending->text += token.text;
                // The word keeps the start of its first token and takes the end of its latest one.
                pending->t1 = token.t1;
            }
        }
    }
    // No later space closes the last word, so it is closed here.
    if (pending)
        close(*pending);
    return transcript;
}
