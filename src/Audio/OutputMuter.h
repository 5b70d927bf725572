#pragma once

// Muting the default output while a dictation records. The output's own state from before is
// kept: unmuting gives back exactly what muting changed, so an output the user had muted stays
// muted, and one that was never muted here is left alone. Failures are ignored. Main thread.

#include <QString>
#include <optional>

class AudioBackend;

class OutputMuter {
public:
    // Mutes the default output unless it is muted already.
    void muteOutput(AudioBackend& backend);
    // Unmutes the output that muteOutput muted, if any.
    void unmuteOutput(AudioBackend& backend);

private:
    std::optional<QString> mutedSink_;
};
