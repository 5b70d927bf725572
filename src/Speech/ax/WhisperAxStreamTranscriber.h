#pragma once

// The engine's own stream transcriber: live text of one stream (microphone or system audio) as
// confirmed and unconfirmed segments, published through the state callback whenever either list
// changes.
//
// How it streams:
// - A step reads every sample of the stream so far. It runs a pass only when more than 1 s of
//   audio has arrived since the previous pass and, with `useVAD`, when that audio holds speech:
//   one of the relative energies of the buffers delivered since the previous pass (as the audio
//   processor measured them, at most its 300 recent ones) is above `silenceThreshold`. Otherwise
//   the loop backs off for 100 ms.
// - A pass transcribes all samples from the end of the last confirmed segment on (its clip
//   start). When it yields more than `requiredSegmentsForConfirmation` segments, all but that many
//   latest are confirmed: they are appended to the confirmed segments, which only grow, and the
//   next pass starts at the end of the last of them. The latest segments, which later audio may
//   still change, become the unconfirmed segments. A pass with fewer segments only replaces the
//   unconfirmed ones. A failed pass is logged and changes nothing; so does a pass without result.
// - While it decodes, a pass stops early when the latest `compressionCheckWindow` tokens repeat
//   themselves or the average log-probability falls below the options' thresholds (the eager
//   transcriber's test), and at once when the transcriber is stopped; the result of a pass
//   interrupted by the stop is dropped.
// - A transcriber streams once: a second start, or a start after a stop, returns at once.
//   Stopping returns at once and no callback comes after it; the loop ends after its current
//   step. Stopping leaves the recorder to its owner: the audio processor's capture stop would stop
//   the recorder, even a recording started just after.
//
// Segment times are seconds from the stream's first sample. startStreamTranscription blocks its
// caller (never the main thread) until stopped. Create it with std::make_shared: the capture
// callback holds it weakly.

#include "Speech/AxStreamTranscriber.h"
#include "Speech/ax/AxAudioProcessing.h"
#include "Speech/ax/AxTranscribing.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class Recorder;

class WhisperAxStreamTranscriber : public AxStreamTranscriber,
                                   public std::enable_shared_from_this<WhisperAxStreamTranscriber> {
public:
    WhisperAxStreamTranscriber(std::shared_ptr<AxAudioProcessing> audioProcessor,
                               std::shared_ptr<AxTranscribing> transcriber, AxDecodingOptions options,
                               AxStreamTranscriberSettings settings, AxStreamStateCallback callback);

    // Transcribers over an engine that transcribes with progress (a WhisperAxEngine): the
    // microphone one listens to the engine's own audio processor, the system one to a new
    // PVAudioProcessor of the system stream over `recorder`. None, with an error logged, for an
    // engine without those.
    static AxStreamTranscriberFactory factory(Recorder& recorder);

    Result<void, QString> startStreamTranscription() override;
    void stopStreamTranscription() override;

    AxStreamTranscriberState state() const;
    float lastConfirmedSegmentEndSeconds() const;

    // One step of the loop; true when a pass ran.
    bool transcribeNewAudio();
    // Called for every buffer the audio processor passes on.
    void handleAudioBuffer(const std::vector<float>& samples);

private:
    bool hasSpeechSinceLastPass(size_t buffers) const;
    void runPass(const std::vector<float>& samples);
    bool isStopped() const;
    void publish(AxStreamTranscriberState next);

    std::shared_ptr<AxAudioProcessing> audioProcessor_;
    std::shared_ptr<AxTranscribing> transcriber_;
    AxDecodingOptions options_;
    AxStreamTranscriberSettings settings_;
    AxStreamStateCallback callback_;

    mutable std::mutex mutex_; // guards the state and the loop's lifecycle
    std::mutex publishMutex_;  // held while a change is published
    std::condition_variable wake_;
    AxStreamTranscriberState state_;
    float lastConfirmedSegmentEndSeconds_ = 0;
    size_t lastBufferSize_ = 0;
    bool stopped_ = false;
    bool started_ = false;
    std::thread::id loopThread_;
    std::atomic<size_t> buffersSincePass_ = 0;
};
