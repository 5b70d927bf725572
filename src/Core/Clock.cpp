/*
 * Reads the system clock as whole milliseconds and converts seconds to nanoseconds, dropping
 * fractions in both.
 */
#include "Core/Clock.h"

#include <chrono>

int64_t currentTimeMillis() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double seconds = std::chrono::duration<double>(now).count();
    return int64_t(seconds * 1000.0);
}

uint64_t secondsToNanoseconds(double seconds) {
    // The argument must not be negative, and the product must fit 64 bits; 1.5 gives
    // 1,500,000,000.
    return uint64_t(seconds * 1'000'000'000.0);
}
