#pragma once

// The text of the streamed segments of a recording: each segment's text after a space, or, with
// speakers told apart, Markdown blocks headed "Me" (speaker 0) or "Speaker N" (N = speaker + 1,
// a missing speaker counting as 1) whenever the speaker changes.

#include "Speech/RecordingSegment.h"

#include <QString>
#include <vector>

QString formatSegmentsText(const std::vector<RecordingSegment>& segments, bool diarize);
