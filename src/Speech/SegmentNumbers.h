#pragma once

// The numbers of a segment as they are decoded from a speech service's answer or from a
// recording's metadata: times and confidences within the range of a 32-bit float, speaker numbers
// within 0 … maximumSpeakerNumber. Whatever the answer or file held, a segment can then be
// written back and counted with (a speaker's label adds 1) without overflowing.

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

inline constexpr qint64 maximumSpeakerNumber = std::numeric_limits<std::int32_t>::max();

// Clamped to the finite floats; not a number reads as 0.
inline float boundedSegmentNumber(double value) {
    if (std::isnan(value)) {
        return 0.0f;
    }
    constexpr double largest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -largest, largest));
}

// A JSON number as a speaker number (a fraction truncated, clamped to 0 … maximumSpeakerNumber);
// none for anything that is not a number.
inline std::optional<qint64> speakerNumberOf(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return qint64(std::min<std::uint64_t>(value.get<std::uint64_t>(), maximumSpeakerNumber));
    }
    if (value.is_number_integer()) {
        return std::clamp<qint64>(value.get<std::int64_t>(), 0, maximumSpeakerNumber);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isnan(number) ? 0
                                  : qint64(std::clamp(std::trunc(number), 0.0, double(maximumSpeakerNumber)));
    }
    return std::nullopt;
}
