#pragma once

// Plays one recording's audio file: opened once, then played, paused and moved to any time,
// with the position heard read back by the history's playback clock. Main thread.

#include "Foundation/Result.h"
#include "Platform/AudioOutput.h"

#include <QString>
#include <memory>
#include <vector>

class RecordingPlayer {
public:
    explicit RecordingPlayer(std::unique_ptr<AudioOutput> output = createAudioOutput());

    // Reads the whole file. Fails, with the reason, when it is missing or not audio.
    Result<void, QString> open(const QString& path);

    // Plays from the current time; fails with the sound server's reason.
    Result<void, QString> play();
    void pause();
    void stop();
    bool isPlaying() const;
    // Seconds from the start; playing goes on from a new time at once.
    double currentTime() const;
    Result<void, QString> setCurrentTime(double seconds);
    double duration() const;

private:
    std::unique_ptr<AudioOutput> output_;
    std::shared_ptr<const std::vector<float>> frames_;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t channels_ = 0;
    std::int64_t frameCount_ = 0;
    // Where playing starts (or resumes) while the output is not playing.
    std::int64_t position_ = 0;
    bool started_ = false;
};
