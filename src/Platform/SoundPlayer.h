#pragma once

// Plays short sound effects. `play` returns at once; playback is neither awaited nor tracked.
// Main thread.

#include <QByteArray>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // `wavData` is a whole RIFF file with 16-bit PCM samples; `volume` scales them (1 unchanged).
    virtual void play(const QByteArray& wavData, float volume) = 0;
};
