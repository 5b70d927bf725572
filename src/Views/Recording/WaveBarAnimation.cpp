/*
 * Animates bars by keeping each one's final look plus a list of fading differences from earlier
 * looks. setTargets() stores the new look at once and records the change as an offset; shown()
 * adds what is left of the offsets to the target. Overlapping moves therefore simply add up. Both
 * sides must use the same clock, with times that do not run backwards.
 */
#include "Views/Recording/WaveBarAnimation.h"

#include <algorithm>

namespace {

// Quadratic ease-in-out; the wave evaluates it for every move of every bar on each frame.
double easeInOut(double progress) {
    return progress < 0.5 ? 2 * progress * progress : 1 - 2 * (1 - progress) * (1 - progress);
}

} // namespace

// Falls from 1 to 0: after 50 ms 0.875 is left, after 100 ms 0.5, and from 200 ms on nothing.
double WaveBarAnimation::remaining(const Offset& offset, std::int64_t nowMs) {
    return 1 - easeInOut(std::clamp(double(nowMs - offset.startMs) / durationMs, 0.0, 1.0));
}

void WaveBarAnimation::setTargets(const std::vector<WaveBar>& targets, std::int64_t nowMs) {
    if (tracks_.size() > targets.size()) {
        tracks_.resize(targets.size());
    }
    for (std::size_t index = 0; index < targets.size(); ++index) {
        if (index == tracks_.size()) {
            tracks_.push_back({targets[index], {}});
            continue;
        }
        Track& track = tracks_[index];
        // Finished offsets contribute nothing; dropping them here keeps the list short.
        std::erase_if(track.offsets,
                      [nowMs](const Offset& offset) { return nowMs - offset.startMs >= durationMs; });
        const WaveBar& target = targets[index];
        if (target.opacity != track.target.opacity) {
            // Old minus new, so target plus difference is the old look at the start. From opacity
            // 0.3 to 0.8 the difference is -0.5, and after 50 ms the bar shows 0.8 - 0.5 * 0.875 =
            // 0.3625.
            const WaveBar difference{track.target.height - target.height,
                                     track.target.opacity - target.opacity};
            if (!track.offsets.empty() && nowMs - track.offsets.back().startMs < mergeWindowMs) {
                // The merged change keeps the earlier start time, so it ends together with the
                // move it joins.
                track.offsets.back().difference.height += difference.height;
                track.offsets.back().difference.opacity += difference.opacity;
            } else {
                track.offsets.push_back({difference, nowMs});
            }
        }
        track.target = target;
    }
}

std::vector<WaveBar> WaveBarAnimation::shown(std::int64_t nowMs) const {
    std::vector<WaveBar> bars;
    bars.reserve(tracks_.size());
    for (const Track& track : tracks_) {
        WaveBar bar = track.target;
        for (const Offset& offset : track.offsets) {
            const double left = remaining(offset, nowMs);
            bar.height += offset.difference.height * left;
            bar.opacity += offset.difference.opacity * left;
        }
        bars.push_back(bar);
    }
    return bars;
}

bool WaveBarAnimation::isAnimating(std::int64_t nowMs) const {
    return std::ranges::any_of(tracks_, [nowMs](const Track& track) {
        return std::ranges::any_of(
            track.offsets, [nowMs](const Offset& offset) { return nowMs - offset.startMs < durationMs; });
    });
}
