/*
 * Sets the mute flag of whichever sink is the default at the moment of the call, and does nothing
 * when there is none.
 */
#include "Audio/OutputMuting.h"

#include "Core/Logging.h"
#include "Platform/AudioBackend.h"

namespace {
void setOutputMuted(AudioBackend& backend, bool muted) {
    if (const auto sink = backend.defaultSinkName()) {
        (void)backend.setSinkMuted(*sink, muted);
    }
}
} // namespace

void muteOutput(AudioBackend& backend) {
    setOutputMuted(backend, true);
}

void unmuteOutput(AudioBackend& backend) {
    Logging::debug({"Unmuting audio"});
    setOutputMuted(backend, false);
}
