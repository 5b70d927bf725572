#pragma once

// The wall clock in milliseconds, wait conversions and the duration texts of the history.
// Safe to call from any thread.

#include <QString>
#include <cstdint>

// Milliseconds since 1970-01-01 00:00 UTC.
std::int64_t currentTimeMillis();

// seconds * 1e9, truncated toward zero; a negative or NaN value gives 0 and a value beyond the
// 64-bit range the largest count.
std::uint64_t secondsToNanoseconds(double seconds);

// " 5s" below a minute, " 1m  5s" below an hour, " 1h  2m  5s" from an hour on: each count is
// right-aligned in two columns (60,000 ms is " 1m  0s", 3,605,000 ms " 1h  0m  5s").
QString formatDuration(std::int64_t milliseconds);

// A position in a recording as the player shows it: "mm:ss" while the recording (its length is
// `scaleMilliseconds`) is shorter than an hour, "h:mm:ss" once it reaches one, so that the two
// times of one recording read alike (5,000 ms of a 62-minute recording is "0:00:05").
QString formatPlaybackTime(std::int64_t milliseconds, std::int64_t scaleMilliseconds);
// A length shown on its own scale: 65,000 ms is "01:05", 3,725,000 ms "1:02:05".
QString formatPlaybackTime(std::int64_t milliseconds);
