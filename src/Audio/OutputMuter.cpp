/*
 * Mutes the default sink and remembers its name only if that succeeded, so the later unmute
 * reaches the same sink even when the default has changed.
 */
#include "Audio/OutputMuter.h"

#include "Foundation/Logging.h"
#include "Platform/AudioBackend.h"

void OutputMuter::muteOutput(AudioBackend& backend) {
    const auto sink = backend.defaultSinkName();
    if (!sink) {
        return;
    }
    // An unreadable state counts as not muted.
    const auto muted = backend.sinkMuted(*sink);
    if (muted && muted.value()) {
        return;
    }
    if (backend.setSinkMuted(*sink, true)) {
        mutedSink_ = *sink;
    }
}

void OutputMuter::unmuteOutput(AudioBackend& backend) {
    if (!mutedSink_) {
        return;
    }
    Logging::debug({"Unmuting audio"});
    (void)backend.setSinkMuted(*mutedSink_, false);
    mutedSink_.reset();
}
