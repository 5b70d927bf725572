#pragma once

// Plays audio frames on the sound server's default output, from a worker thread of its own.
// The caller keeps the frames alive through the shared pointer. Main thread.

#include "Foundation/Result.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts playing interleaved float frames from `startFrame`, replacing what played before.
    // Fails, with the sound server's reason, when no stream can be opened.
    virtual Result<void, QString> start(std::shared_ptr<const std::vector<float>> frames,
                                        std::uint32_t sampleRate, std::uint32_t channels,
                                        std::int64_t startFrame) = 0;
    // Stops at once, dropping what is still buffered.
    virtual void stop() = 0;
    // The frame being heard now (the start frame before anything is heard).
    virtual std::int64_t playedFrame() const = 0;
    // False once the last frame has been heard, or after stop().
    virtual bool isPlaying() const = 0;
};

// The sound server's output.
std::unique_ptr<AudioOutput> createAudioOutput();
