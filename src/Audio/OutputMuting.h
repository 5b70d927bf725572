#pragma once

// Muting the default output while a dictation records. The mute state from before is not kept:
// unmuting always leaves the output unmuted. Failures are ignored.

class AudioBackend;

void muteOutput(AudioBackend& backend);
void unmuteOutput(AudioBackend& backend);
