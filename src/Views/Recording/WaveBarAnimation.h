#pragma once

// How the level wave's bars move: a bar whose opacity changes eases from the look it shows to
// its new height and opacity over 0.2 s; a change that leaves the opacity as it was (a bar too
// short to be brighter) shows at once. A new target in the middle of a move starts from where
// the bar is, so the bar never jumps. Bars are known by their position; a new one shows its look
// at once. Times are milliseconds of any steady clock. Plain values.

#include <cstdint>
#include <vector>

struct WaveBar {
    double height = 0;
    double opacity = 0;
    friend bool operator==(const WaveBar&, const WaveBar&) = default;
};

class WaveBarAnimation {
public:
    static constexpr std::int64_t durationMs = 200;
    // Changes of a bar closer together than one tick of the wave's clock move as one, so a bar
    // keeps at most a move per tick however often it is painted.
    static constexpr std::int64_t mergeWindowMs = 13;

    // The bars' new looks, from `nowMs` on.
    void setTargets(const std::vector<WaveBar>& targets, std::int64_t nowMs);
    // What each bar shows at `nowMs`.
    std::vector<WaveBar> shown(std::int64_t nowMs) const;
    // Whether some bar still moves at `nowMs`.
    bool isAnimating(std::int64_t nowMs) const;

private:
    // What is left of one change: the old look minus the new, fading to nothing.
    struct Offset {
        WaveBar difference;
        std::int64_t startMs;
    };
    struct Track {
        WaveBar target;
        std::vector<Offset> offsets;
    };
    static double remaining(const Offset& offset, std::int64_t nowMs);

    std::vector<Track> tracks_;
};
