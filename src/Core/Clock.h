#pragma once

// Wall-clock helpers shared by the subsystems.

#include <cstdint>

// Milliseconds since 1 January 1970 (the seconds as a double, times 1000, truncated).
int64_t currentTimeMillis();

// A duration in seconds as whole nanoseconds, truncated toward zero.
uint64_t secondsToNanoseconds(double seconds);
