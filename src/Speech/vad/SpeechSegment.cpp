/*
 * Prints both bounds zero-padded to eight characters, so -1 becomes "-0000001".
 */
#include "Speech/vad/SpeechSegment.h"

#include <cstdio>

std::string SpeechSegment::string() const {
    char text[64];
    std::snprintf(text, sizeof text, "{start:%08d,end:%08d}", start, end);
    return text;
}
