#pragma once

// The delays the settings offer as fixed choices: how long the speech model stays loaded after
// its last use, and how long the clipboard waits before its earlier contents come back. Only the
// duration in seconds is ever stored; the third entry of each list is the default of its key,
// here and wherever the dictation reads the key. The lists are built once per process (thread
// safe) and never change, so an option copied anywhere stays equal to its list entry.

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

struct TimeDelay {
    QUuid id;
    QString label;
    double duration = 0; // seconds

    // All three fields; ids are random, so only copies of one option are equal.
    bool operator==(const TimeDelay&) const = default;

    static const std::vector<TimeDelay>& voiceModelActiveDelayOptions();
    static const std::vector<TimeDelay>& restoreClipboardDelayOptions();

    // The first option whose duration equals `seconds` exactly; none when no option does.
    static std::optional<TimeDelay> matching(const std::vector<TimeDelay>& options, double seconds);

    static constexpr std::size_t defaultIndex = 2;
    static double defaultVoiceModelActiveDelay() {
        return voiceModelActiveDelayOptions()[defaultIndex].duration;
    }
    static double defaultRestoreClipboardDelay() {
        return restoreClipboardDelayOptions()[defaultIndex].duration;
    }
};

size_t qHash(const TimeDelay& delay, size_t seed = 0);
