#pragma once

// Turns whisper.cpp's segments and tokens into the whole text and its timed segments, either
// one segment per whisper.cpp segment or one per word. Times come in 10 ms units.

#include "Speech/RecordingSegment.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

struct Transcript {
    QString text;
    std::vector<RecordingSegment> segments;

    bool operator==(const Transcript&) const = default;
};

struct WhisperSegmentPiece {
    std::string text;
    int64_t t0 = 0;
    int64_t t1 = 0;
};

struct WhisperTokenPiece {
    std::string text;
    int64_t t0 = 0;
    int64_t t1 = 0;
    bool special = false; // end-of-text and every token after it (special, timestamps)
};

// Segment texts are trimmed of spaces in the segments and kept whole in the text.
Transcript assembleSegments(const std::vector<WhisperSegmentPiece>& segments);

// Words start at pieces that begin with a space; a word may run across segments. Each inner
// list holds the tokens of one segment.
Transcript assembleWords(const std::vector<std::vector<WhisperTokenPiece>>& segments);
