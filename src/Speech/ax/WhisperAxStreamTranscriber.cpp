/*
 * Turns a growing recording into lists of confirmed and unconfirmed segments.
 * startStreamTranscription starts the capture, then loops on its caller's thread:
 * transcribeNewAudio decides whether a pass is due, runPass transcribes and sorts the segments,
 * and publish stores and reports the change. The capture callback only counts buffers; the samples
 * are read back from the audio processor. mutex_ is held for short moments, not while transcribing
 * or calling back, whereas publishMutex_ spans a whole publication so that a stop can wait for it.
 */
#include "Speech/ax/WhisperAxStreamTranscriber.h"

#include "Foundation/Logging.h"
#include "Speech/ax/AxWordOps.h"
#include "Speech/ax/PVAudioProcessor.h"

#include <QPointer>
#include <algorithm>
#include <chrono>

namespace {

constexpr float newAudioNeededSeconds = 1.0f;
constexpr auto backOffTime = std::chrono::milliseconds(100);

} // namespace

WhisperAxStreamTranscriber::WhisperAxStreamTranscriber(std::shared_ptr<AxAudioProcessing> audioProcessor,
                                                       std::shared_ptr<AxTranscribing> transcriber,
                                                       AxDecodingOptions options,
                                                       AxStreamTranscriberSettings settings,
                                                       AxStreamStateCallback callback)
    : audioProcessor_(std::move(audioProcessor)), transcriber_(std::move(transcriber)),
      options_(std::move(options)), settings_(settings), callback_(std::move(callback)) {}

// The cast shares ownership, so a transcriber keeps its engine alive. The recorder is held through
// a QPointer, which turns null when the recorder is destroyed, because the returned function can
// outlive it.
AxStreamTranscriberFactory WhisperAxStreamTranscriber::factory(Recorder& recorder) {
    QPointer<Recorder> source(&recorder);
    return [source](const std::shared_ptr<AxEngine>& engine, StreamType stream,
                    const AxDecodingOptions& options, const AxStreamTranscriberSettings& settings,
                    AxStreamStateCallback callback) -> std::shared_ptr<AxStreamTranscriber> {
        auto transcriber = std::dynamic_pointer_cast<AxTranscribing>(engine);
        if (!transcriber) {
            Logging::error({"The speech engine cannot transcribe a stream"});
            return nullptr;
        }
        std::shared_ptr<AxAudioProcessing> processor =
            stream == StreamType::system
                ? std::make_shared<PVAudioProcessor>(source.data(), StreamType::system)
                : engine->audioProcessor();
        if (!processor) {
            Logging::error({"The speech engine has no audio processor"});
            return nullptr;
        }
        return std::make_shared<WhisperAxStreamTranscriber>(std::move(processor), std::move(transcriber),
                                                            options, settings, std::move(callback));
    };
}

AxStreamTranscriberState WhisperAxStreamTranscriber::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

float WhisperAxStreamTranscriber::lastConfirmedSegmentEndSeconds() const {
    std::lock_guard lock(mutex_);
    return lastConfirmedSegmentEndSeconds_;
}

bool WhisperAxStreamTranscriber::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

Result<void, QString> WhisperAxStreamTranscriber::startStreamTranscription() {
    {
        std::lock_guard lock(mutex_);
        // Tested and set under one lock, so of two simultaneous starts only one runs the loop.
        if (stopped_ || started_) {
            return {};
        }
        started_ = true;
        loopThread_ = std::this_thread::get_id();
    }
    if (!audioProcessor_->requestRecordPermission()) {
        Logging::error({"Microphone access was not granted."});
        return fail(QStringLiteral("Microphone access was not granted."));
    }
    // This object shares ownership of the processor that is given the callback, so a strong
    // pointer here could form a cycle that is never freed.
    std::weak_ptr<WhisperAxStreamTranscriber> weak = weak_from_this();
    auto started = audioProcessor_->startLiveCapture(std::nullopt, [weak](const std::vector<float>& samples) {
        if (auto self = weak.lock()) {
            self->handleAudioBuffer(samples);
        }
    });
    if (!started) {
        Logging::error({"Stream transcription could not start: " + started.error().description});
        return fail(started.error().description);
    }
    Logging::info({"Stream transcription has started"});
    // After a pass the next step follows at once, since enough new audio may have arrived during
    // the decoding. Only an idle step sleeps, and a stop cuts that sleep short.
    while (!isStopped()) {
        if (!transcribeNewAudio()) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, backOffTime, [this] { return stopped_; });
        }
    }
    Logging::info({"Stream transcription has ended"});
    return {};
}

void WhisperAxStreamTranscriber::stopStreamTranscription() {
    std::thread::id loopThread;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        loopThread = loopThread_;
    }
    wake_.notify_all();
    // A publication under way ends before the stop returns, and none begins after it. Called from
    // the callback itself (the loop's thread), there is none to wait for.
    if (loopThread != std::this_thread::get_id()) {
        // Taking and dropping the lock is the whole wait. The loop's thread already holds this
        // non-recursive mutex during the callback, so locking it there would deadlock.
        std::lock_guard publishing(publishMutex_);
    }
}

void WhisperAxStreamTranscriber::handleAudioBuffer(const std::vector<float>&) {
    ++buffersSincePass_;
}

// Treats the newest energy values as one per buffer: 40 buffers since the last pass select the
// last 40 values. With 500 buffers and 300 values, the minimum keeps the range inside the vector.
// An empty range means no speech.
bool WhisperAxStreamTranscriber::hasSpeechSinceLastPass(size_t buffers) const {
    const std::vector<float> energy = audioProcessor_->recentRelativeEnergy();
    const size_t window = std::min(buffers, energy.size());
    return std::any_of(energy.end() - qsizetype(window), energy.end(),
                       [this](float value) { return value > settings_.silenceThreshold; });
}

bool WhisperAxStreamTranscriber::transcribeNewAudio() {
    const std::vector<float> samples = audioProcessor_->recordedSamples();
    const size_t buffers = buffersSincePass_.load();
    size_t lastBufferSize = 0;
    {
        std::lock_guard lock(mutex_);
        lastBufferSize = lastBufferSize_;
    }
    // Subtracted as signed numbers: a recording that has become shorter gives a negative duration
    // and no pass, where unsigned sizes would wrap to a huge one.
    const float newSeconds =
        float(qint64(samples.size()) - qint64(lastBufferSize)) / float(AxAudio::sampleRate);
    if (!(newSeconds > newAudioNeededSeconds)) {
        return false;
    }
    // Returning before the size and the count are updated lets silent audio accumulate, so the
    // next step judges all of it again.
    if (settings_.useVAD && !hasSpeechSinceLastPass(buffers)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        lastBufferSize_ = samples.size();
    }
    // Subtracting the count read earlier, rather than storing zero, keeps buffers that arrived
    // since then for the next step.
    buffersSincePass_ -= buffers;
    runPass(samples);
    return true;
}

void WhisperAxStreamTranscriber::runPass(const std::vector<float>& samples) {
    AxDecodingOptions options = options_;
    const float clipStart = lastConfirmedSegmentEndSeconds();
    options.clipTimestamps = {clipStart};
    auto transcribed = transcriber_->transcribe(samples, options, [this](const AxProgress& progress) {
        if (isStopped()) {
            return std::optional<bool>(false);
        }
        return AxWordOps::earlyStopAnswer(progress, settings_.compressionCheckWindow, options_);
    });
    if (isStopped()) {
        return;
    }
    if (!transcribed) {
        Logging::error({"Stream transcription failed: " + transcribed.error().description});
        return;
    }
    if (!transcribed.value()) {
        return;
    }
    std::vector<AxTranscriptionSegment> segments;
    for (const AxSegment& segment : transcribed.value()->segments) {
        segments.push_back({segment.start, segment.end, segment.text});
    }
    // A negative setting counts as zero, which confirms every segment at once. With 2 and five
    // segments, the first three are confirmed and the last two stay open.
    const size_t kept = size_t(std::max(0, settings_.requiredSegmentsForConfirmation));
    AxStreamTranscriberState next = state();
    if (segments.size() > kept) {
        const auto firstUnconfirmed = segments.end() - qsizetype(kept);
        next.confirmedSegments.insert(next.confirmedSegments.end(), segments.begin(), firstUnconfirmed);
        next.unconfirmedSegments.assign(firstUnconfirmed, segments.end());
        std::lock_guard lock(mutex_);
        lastConfirmedSegmentEndSeconds_ =
            std::max(lastConfirmedSegmentEndSeconds_, next.confirmedSegments.back().end);
    } else {
        next.unconfirmedSegments = std::move(segments);
    }
    publish(std::move(next));
}

// On the loop's thread only, so the lists change in pass order.
void WhisperAxStreamTranscriber::publish(AxStreamTranscriberState next) {
    // publishMutex_ is taken before mutex_. The stop flag is tested with both held, so a stop
    // either comes first and nothing is published, or it waits until the callback has returned.
    std::lock_guard publishing(publishMutex_);
    AxStreamTranscriberState before;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        if (next.confirmedSegments == state_.confirmedSegments &&
            next.unconfirmedSegments == state_.unconfirmedSegments) {
            return;
        }
        before = std::exchange(state_, next);
    }
    // mutex_ is free here, so the callback may call state() or stop the transcriber.
    if (callback_) {
        callback_(before, next);
    }
}
