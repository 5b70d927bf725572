/*
 * Runs the live transcription loop. startStreaming starts the capture and repeats
 * transcribeNewAudio, which either backs off for a moment or hands the whole recording so far to
 * runEagerPass. The loop, the capture tasks and the main thread share one State, changed through
 * mutate under stateMutex_; the cancel flag has its own mutex. stopStreaming clears isRecording,
 * which the loop checks between steps, while cancel also wakes a back-off that is under way.
 */
#include "Speech/EagerAudioStreamTranscriber.h"

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"
#include "Speech/EagerLogText.h"
#include "Speech/ax/AxWordOps.h"

#include <QThreadPool>
#include <chrono>
#include <future>

namespace {

// The comparison is strict: exactly one second of new audio still waits.
constexpr float newAudioNeededSeconds = 1.0f;
// How much audio one energy entry covers; it converts seconds of new audio into a number of
// entries.
constexpr float energyEntrySeconds = 0.1f;
constexpr int unexaminedNewestEntries = 10;
constexpr auto backOffTime = std::chrono::milliseconds(100);

} // namespace

EagerAudioStreamTranscriber::EagerAudioStreamTranscriber(std::shared_ptr<AxAudioProcessing> audioProcessor,
                                                         std::shared_ptr<AxTranscribing> transcriber,
                                                         AxDecodingOptions decodingOptions,
                                                         int requiredSegmentsForConfirmation,
                                                         float silenceThreshold, int compressionCheckWindow,
                                                         bool useVAD, StateChangeCallback stateChangeCallback)
    : requiredSegmentsForConfirmation_(requiredSegmentsForConfirmation), useVAD_(useVAD),
      silenceThreshold_(silenceThreshold), compressionCheckWindow_(compressionCheckWindow),
      audioProcessor_(std::move(audioProcessor)), transcriber_(std::move(transcriber)),
      decodingOptions_(std::move(decodingOptions)), stateChangeCallback_(std::move(stateChangeCallback)) {}

// Hands out a copy, so a caller's record does not follow later changes. Code that needs several
// fields to match should take one copy and read them from it.
EagerAudioStreamTranscriber::State EagerAudioStreamTranscriber::state() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

void EagerAudioStreamTranscriber::setState(State state) {
    mutate([&state](State& current) { current = std::move(state); });
}

void EagerAudioStreamTranscriber::mutate(const std::function<void(State&)>& change) {
    // The change and its report are one step: no other change comes between them.
    std::lock_guard lock(stateMutex_);
    if (!stateChangeCallback_) {
        change(state_);
        return;
    }
    // The copy serves only the report, so it is skipped without a callback. The callback runs with
    // the mutex held: it may call state() or cause another change on the same thread, as the mutex
    // is recursive, but it must not wait for a thread that needs the state.
    State before = state_;
    change(state_);
    stateChangeCallback_(before, state_);
}

Result<void, AxError> EagerAudioStreamTranscriber::startStreaming() {
    if (state().isRecording) {
        return {};
    }
    if (!audioProcessor_->requestRecordPermission()) {
        Logging::error({"Microphone access was not granted."});
        return {};
    }
    // Set before capture starts because the loop below runs on it; a stop arriving during the
    // start clears it again and the loop is not entered.
    mutate([](State& s) { s.isRecording = true; });
    {
        std::lock_guard lock(sleepMutex_);
        // A cancellation left from an earlier run would otherwise end the first back-off of this
        // one.
        cancelled_ = false;
    }
    // A weak pointer, because this object holds the processor: a shared one kept in the callback
    // would tie the two together for good. The callback only queues a task, so reading the energy
    // and reporting the change do not run inside it.
    std::weak_ptr<EagerAudioStreamTranscriber> weak = weak_from_this();
    auto started = audioProcessor_->startLiveCapture(std::nullopt, [weak](const std::vector<float>&) {
        QThreadPool::globalInstance()->start([weak] {
            if (auto self = weak.lock()) {
                self->handleAudioBuffer();
            }
        });
    });
    if (!started) {
        return fail(started.error());
    }
    Logging::info({"Realtime transcription has started"});
    // The flag is tested between steps only, so a pass already running is finished after a stop.
    while (state().isRecording) {
        if (auto step = transcribeNewAudio(); !step) {
            Logging::error({"Error: " + step.error().description});
            break;
        }
    }
    return {};
}

void EagerAudioStreamTranscriber::stopStreaming() {
    mutate([](State& s) { s.isRecording = false; });
    audioProcessor_->stopCapture();
    Logging::info({"Realtime transcription has ended"});
}

void EagerAudioStreamTranscriber::handleAudioBuffer() {
    std::vector<float> energy = audioProcessor_->recentRelativeEnergy();
    mutate([&energy](State& s) { s.bufferEnergy = std::move(energy); });
}

void EagerAudioStreamTranscriber::cancel() {
    {
        std::lock_guard lock(sleepMutex_);
        // Stays set until the next startStreaming, so a back-off that begins later ends at once as
        // well.
        cancelled_ = true;
    }
    sleepWake_.notify_all();
}

Result<void, AxError> EagerAudioStreamTranscriber::backOff() {
    runOnMainAndWait([this] {
        mutate([](State& s) {
            if (s.currentText.isEmpty()) {
                s.currentText = QStringLiteral("Waiting for speech...");
            }
        });
    });
    // Locked only after the main thread's work is done: holding it during that wait would deadlock
    // with a cancel() called on the main thread.
    std::unique_lock lock(sleepMutex_);
    // True means cancelled; running out of time gives false and lets the loop go on.
    if (sleepWake_.wait_for(lock, backOffTime, [this] { return cancelled_; })) {
        return fail(AxError{QStringLiteral("The operation was cancelled.")});
    }
    return {};
}

Result<void, AxError> EagerAudioStreamTranscriber::transcribeNewAudio() {
    const std::vector<float> samples = audioProcessor_->recordedSamples();
    const int lastBufferSize = state().lastBufferSize;
    // The size is made signed before subtracting, so a buffer that became shorter gives a negative
    // time and a back-off, not a huge number. At 16000 samples a second, 56000 samples after a
    // last size of 32000 make 1.5 seconds.
    const float newSeconds = float(int(samples.size()) - lastBufferSize) / float(AxAudio::sampleRate);
    if (!(newSeconds > newAudioNeededSeconds)) {
        return backOff();
    }
    if (useVAD_) {
        const std::vector<float> energy = audioProcessor_->recentRelativeEnergy();
        const size_t entries = size_t(std::max(0, int(newSeconds / energyEntrySeconds)));
        const size_t windowSize = std::min(entries, energy.size());
        const size_t windowStart = energy.size() - windowSize;
        // The newest ten entries are left out only when that still leaves more than ten.
        const size_t examined = windowSize >= 2 * unexaminedNewestEntries + 1
                                    ? windowSize - unexaminedNewestEntries
                                    : size_t(unexaminedNewestEntries);
        bool speech = false;
        // With 15 entries the oldest 10 are examined, with 30 the oldest 20. The min() keeps the
        // index in range when there are fewer than 10, and an empty window counts as silence.
        for (size_t i = 0; i < std::min(examined, windowSize); ++i) {
            if (energy[windowStart + i] > silenceThreshold_) {
                speech = true;
                break;
            }
        }
        // lastBufferSize stays as it was, so the quiet stretch still counts as new audio in the
        // next step.
        if (!speech) {
            return backOff();
        }
    }
    const int count = int(samples.size());
    // Recorded from the samples being passed on, before the pass: audio that arrives while it runs
    // counts as new afterwards.
    mutate([count](State& s) { s.lastBufferSize = count; });
    runEagerPass(samples);
    return {};
}

// Reads only members that are set in the constructor, so it takes no lock when a decode calls it.
std::optional<bool> EagerAudioStreamTranscriber::earlyStopAnswer(const AxProgress& progress) const {
    return AxWordOps::earlyStopAnswer(progress, compressionCheckWindow_, decodingOptions_);
}
