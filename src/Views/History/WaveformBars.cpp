/*
 * Holds the waveform's arithmetic as pure functions, so the view keeps the state and passes it in.
 * A width gives a bar count, the peaks read for that count become stored heights, and barLook()
 * adjusts these at paint time. secondsPerBar() links bars to time in both directions, for the
 * playing bar and for a seek.
 */
#include "Views/History/WaveformBars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace WaveformBars {

int segmentCount(double availableWidth) {
    // Written as a negation so that NaN gives 0 too.
    if (!(availableWidth >= 5)) {
        return 0;
    }
    // The count jumps at the limit: 650 gives 130 bars, 660 gives 165.
    return int(availableWidth > 650 ? availableWidth * 0.25 : availableWidth / 5);
}

std::vector<int> storedHeights(const std::vector<float>& peaks) {
    const float top = peaks.empty() ? 1.0f : *std::max_element(peaks.begin(), peaks.end());
    std::vector<int> heights;
    heights.reserve(peaks.size());
    for (const float peak : peaks) {
        const float t = peak / top;
        // With a top of 0.8, a peak of 0.4 gives t = 0.5 and height 26. A top of 0 makes t NaN or
        // infinite, which must not be converted to int.
        heights.push_back(std::isfinite(t) ? int(t * (maxWaveHeight - minWaveHeight) + minWaveHeight) : 0);
    }
    return heights;
}

double secondsPerBar(qint64 durationMilliseconds, size_t barCount) {
    if (barCount == 0) {
        return 0;
    }
    // The integer division drops the milliseconds: 61500 over 110 bars is 61 / 110, and a
    // recording under a second gives 0.
    return double(durationMilliseconds / 1000) / double(barCount);
}

qint64 playbackBarIndex(double playbackTime, double secondsPerBar) {
    if (secondsPerBar == 0 || std::isnan(secondsPerBar)) {
        return 0;
    }
    return qint64(playbackTime / secondsPerBar);
}

double seekTime(size_t bar, double secondsPerBar) {
    return double(bar) * secondsPerBar;
}

BarLook barLook(size_t bar, int storedHeight, qint64 playbackBar, std::optional<size_t> hoveredBar) {
    const int fullHeight = int(maxWaveHeight);
    // Tested first, so the pointer wins over the playing bar. An empty hoveredBar equals no bar.
    if (hoveredBar == bar) {
        return {fullHeight, 1.0, BarColor::hovered};
    }
    // Signed, because an unsigned difference would wrap for bars before the playing one.
    const qint64 distance = std::llabs(qint64(bar) - playbackBar);
    if (distance == 0) {
        return {fullHeight, 1.0, BarColor::scheme};
    }
    if (distance <= 3) {
        // At distance 1 the gain is 15, so a stored 40 is capped at 50.
        const int gain = int(4 - distance) * 5;
        return {std::min(storedHeight + gain, fullHeight), double(4 - distance) * 0.25, BarColor::scheme};
    }
    return {storedHeight, 0.25, BarColor::scheme};
}

} // namespace WaveformBars
