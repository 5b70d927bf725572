#pragma once

// The numbers of a recording's waveform: how many bars a width holds, each bar's stored height
// from the file's peaks, which bar is playing, how each bar is drawn and where a click seeks.

#include <QString>
#include <optional>
#include <vector>

namespace WaveformBars {

inline constexpr float minWaveHeight = 2.0f;
inline constexpr float maxWaveHeight = 50.0f;
inline constexpr float waveWidth = 2.0f;
// Each bar takes its width and one point of space.
inline constexpr int slotWidth = 3;
inline constexpr double redrawDelaySeconds = 0.1;

// w / 5 up to 650 points, w / 4 above; 0 for a width under 5.
int segmentCount(double availableWidth);

// The peaks scaled so that the loudest is 50 and 0 is 2 (a negative peak lower); all 0 when
// the loudest peak is 0.
std::vector<int> storedHeights(const std::vector<float>& peaks);

// Whole seconds of the recording per bar; 0 without bars.
double secondsPerBar(qint64 durationMilliseconds, size_t barCount);
// The bar of the playback position; 0 when a bar lasts no time. May lie past the last bar.
qint64 playbackBarIndex(double playbackTime, double secondsPerBar);
// The time at which a bar begins.
double seekTime(size_t bar, double secondsPerBar);

enum class BarColor { scheme, hovered };
struct BarLook {
    int height = 0;
    double opacity = 0;
    BarColor color = BarColor::scheme;
};
// The hovered bar is orange and full height; the playing bar full height; its three neighbours
// on each side 15, 10 and 5 points higher (at most 50) at 0.75, 0.5 and 0.25; the rest as stored
// at 0.25.
BarLook barLook(size_t bar, int storedHeight, qint64 playbackBar, std::optional<size_t> hoveredBar);

} // namespace WaveformBars
