/*
 * Decodes a whole audio file into memory and plays it through an AudioOutput. The position has two
 * sources: while started_ is set it is asked from the output, otherwise position_ holds it, and
 * pause() carries it from the first to the second. Playing needs an earlier successful open().
 */
#include "History/RecordingPlayer.h"

#include "Audio/AudioFileHelpers.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

RecordingPlayer::RecordingPlayer(std::unique_ptr<AudioOutput> output) : output_(std::move(output)) {}

Result<void, QString> RecordingPlayer::open(const QString& path) {
    stop();
    if (!QFileInfo::exists(path)) {
        return fail(QStringLiteral("The audio file is missing"));
    }
    const PcmBufferPtr buffer = readIntoBuffer(path);
    const auto samples = buffer ? buffer->floatSamples() : std::nullopt;
    if (!samples || samples->empty()) {
        return fail(QStringLiteral("The audio file cannot be read"));
    }
    auto frames = std::make_shared<std::vector<float>>();
    channels_ = std::uint32_t(samples->size());
    frameCount_ = std::int64_t(samples->front().size());
    frames->resize(size_t(frameCount_) * channels_);
    // The decoded samples lie in one array per channel, while the output gets them interleaved:
    // with 2 channels, frame 3 of channel 1 lands at index 7.
    for (std::int64_t frame = 0; frame < frameCount_; ++frame) {
        for (std::uint32_t channel = 0; channel < channels_; ++channel) {
            (*frames)[size_t(frame) * channels_ + channel] = (*samples)[channel][size_t(frame)];
        }
    }
    frames_ = std::move(frames);
    sampleRate_ = std::uint32_t(buffer->format().sampleRate);
    position_ = 0;
    return {};
}

Result<void, QString> RecordingPlayer::play() {
    if (!frames_) {
        return fail(QStringLiteral("No audio file is open"));
    }
    if (isPlaying()) {
        return {};
    }
    pause(); // a stream that played to its end keeps its final position
    // At the end there is nothing left to play, so playing again begins at the start.
    if (position_ >= frameCount_) {
        position_ = 0;
    }
    auto started = output_->start(frames_, sampleRate_, channels_, position_);
    started_ = started.ok();
    return started;
}

void RecordingPlayer::pause() {
    // started_ stays set when a stream runs out by itself, so its last position is still fetched
    // here. A second call changes nothing.
    if (started_) {
        output_->stop();
        position_ = output_->playedFrame();
        started_ = false;
    }
}

void RecordingPlayer::stop() {
    pause();
    position_ = 0;
}

bool RecordingPlayer::isPlaying() const {
    return started_ && output_->isPlaying();
}

double RecordingPlayer::currentTime() const {
    if (sampleRate_ == 0) {
        return 0;
    }
    const std::int64_t frame = started_ ? output_->playedFrame() : position_;
    return double(frame) / sampleRate_;
}

Result<void, QString> RecordingPlayer::setCurrentTime(double seconds) {
    // Must be read before pause(), which clears started_. A move during playback is a pause, a new
    // position_ and a new start.
    const bool wasPlaying = isPlaying();
    pause();
    // At 48000 Hz, 2.5 seconds is frame 120000. NaN and infinity go to the start, and times
    // outside the recording are clamped to its ends.
    const double frame = std::isfinite(seconds) ? seconds * sampleRate_ : 0;
    position_ = std::clamp<std::int64_t>(std::int64_t(frame), 0, frameCount_);
    return wasPlaying ? play() : Result<void, QString>();
}

double RecordingPlayer::duration() const {
    return sampleRate_ ? double(frameCount_) / sampleRate_ : 0;
}
