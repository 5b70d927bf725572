/*
 * Plays a shared buffer of interleaved float samples from a chosen frame on one worker thread.
 * start() opens the stream on the caller's thread, so a failed connection comes back as its
 * result, and then hands stream and samples to the worker, which writes them chunk by chunk. After
 * that the two sides share just three atomics: the stop request, the playing flag and the played
 * frame.
 */
#include "Platform/linux/PulseAudioOutput.h"

#include "Foundation/Logging.h"

#include <algorithm>
#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

struct SimpleStream {
    pa_simple* stream = nullptr;
    ~SimpleStream() {
        if (stream) {
            pa_simple_free(stream);
        }
    }
};

} // namespace

std::unique_ptr<AudioOutput> createAudioOutput() {
    return std::make_unique<PulseAudioOutput>();
}

PulseAudioOutput::~PulseAudioOutput() {
    stop();
}

Result<void, QString> PulseAudioOutput::start(std::shared_ptr<const std::vector<float>> frames,
                                              std::uint32_t sampleRate, std::uint32_t channels,
                                              std::int64_t startFrame) {
    // The old worker must be joined first: assigning to a std::thread that is still joinable
    // terminates the process.
    stop();
    if (!frames || sampleRate == 0 || channels == 0 || channels > PA_CHANNELS_MAX) {
        return fail(QStringLiteral("the audio has no playable format"));
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, sampleRate, std::uint8_t(channels)};
    const auto chunkFrames = std::int64_t(std::max<std::uint32_t>(sampleRate / 10, 1));
    const auto bytesPerFrame = std::uint32_t(channels * sizeof(float));
    pa_buffer_attr buffer{};
    buffer.maxlength = std::uint32_t(-1);
    // Two chunks are kept buffered: at 48000 Hz stereo a chunk is 4800 frames of 8 bytes, so the
    // target is 9600 * 8 = 76800 bytes, or 0.2 s. The fields set to -1 take the server's defaults.
    buffer.tlength = std::uint32_t(chunkFrames * 2) * bytesPerFrame;
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    int error = 0;
    auto stream = std::make_unique<SimpleStream>();
    stream->stream = pa_simple_new(nullptr, "parlavinetto", PA_STREAM_PLAYBACK, nullptr, "recording", &spec,
                                   nullptr, &buffer, &error);
    if (!stream->stream) {
        return fail(QString::fromUtf8(pa_strerror(error)));
    }
    // The division drops an incomplete last frame. A start at or past the end gives first ==
    // total, and the worker writes nothing.
    const std::int64_t total = std::int64_t(frames->size() / channels);
    const std::int64_t first = std::clamp<std::int64_t>(startFrame, 0, total);
    playedFrame_ = first;
    stopRequested_ = false;
    playing_ = true;
    worker_ = std::thread([this, stream = std::move(stream), frames = std::move(frames), channels, sampleRate,
                           chunkFrames, total, first] {
        int code = 0;
        std::int64_t written = first;
        bool failed = false;
        while (!stopRequested_ && written < total) {
            const std::int64_t count = std::min(chunkFrames, total - written);
            if (pa_simple_write(stream->stream, frames->data() + written * channels,
                                size_t(count) * channels * sizeof(float), &code) < 0) {
                failed = true;
                break;
            }
            written += count;
            const pa_usec_t latency = pa_simple_get_latency(stream->stream, &code);
            // Microseconds to frames: a latency of 150000 at 48000 Hz is 7200 frames not yet
            // heard. Early on that can exceed what was written, so the position is held at the
            // start frame.
            const auto buffered = std::int64_t(latency * sampleRate / 1000000);
            playedFrame_ = std::clamp<std::int64_t>(written - buffered, first, written);
        }
        if (!stopRequested_ && !failed) {
            failed = pa_simple_drain(stream->stream, &code) < 0;
            if (!failed) {
                playedFrame_ = total;
            }
        } else if (stopRequested_) {
            // A stopped stream discards what it still buffers; one that reached the end is drained
            // instead, so that its last chunks are heard.
            pa_simple_flush(stream->stream, &code);
        }
        if (failed) {
            logError(QStringLiteral("Playback failed: ") + QString::fromUtf8(pa_strerror(code)));
        }
        playing_ = false;
    });
    return {};
}

void PulseAudioOutput::stop() {
    stopRequested_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
    playing_ = false;
}
