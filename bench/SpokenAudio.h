#pragma once

// The speech the recognition benchmarks hear: a spoken sentence with pauses, repeated to the
// length asked for (16 kHz mono); a fixed tone instead when espeak-ng is missing.

#include <vector>

std::vector<float> spokenAudio(double seconds);
