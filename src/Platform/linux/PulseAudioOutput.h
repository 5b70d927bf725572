#pragma once

// AudioOutput through the sound server's simple playback interface: the worker writes a tenth
// of a second at a time into a short buffer, so stopping and seeking answer quickly and the
// position heard is the frames written less the stream's latency.

#include "Platform/AudioOutput.h"

#include <atomic>
#include <thread>

class PulseAudioOutput final : public AudioOutput {
public:
    PulseAudioOutput() = default;
    ~PulseAudioOutput() override;

    Result<void, QString> start(std::shared_ptr<const std::vector<float>> frames, std::uint32_t sampleRate,
                                std::uint32_t channels, std::int64_t startFrame) override;
    void stop() override;
    std::int64_t playedFrame() const override { return playedFrame_.load(); }
    bool isPlaying() const override { return playing_.load(); }

private:
    std::thread worker_;
    std::atomic<bool> stopRequested_ = false;
    std::atomic<bool> playing_ = false;
    std::atomic<std::int64_t> playedFrame_ = 0;
};
