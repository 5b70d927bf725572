#pragma once

// Live on-device transcription with eager word agreement. While recording, the loop transcribes
// everything captured so far from the latest agreed words on, again and again; words on which
// two consecutive passes agree become confirmed text, the last two agreed words anchor the next
// pass. Every change of the published `State` is reported to the callback, with the record
// before and after, on the thread that made it (the loop's thread, a capture task or the main
// thread). startStreaming blocks its caller (never the main thread) until the loop ends.
// Create it with std::make_shared: passes and capture tasks hold it through shared pointers.

#include "Foundation/Result.h"
#include "Speech/ax/AxAudioProcessing.h"
#include "Speech/ax/AxTranscribing.h"
#include "Speech/ax/AxTypes.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class EagerAudioStreamTranscriber : public std::enable_shared_from_this<EagerAudioStreamTranscriber> {
public:
    struct State {
        bool isRecording = false;
        int currentFallbacks = 0;
        int lastBufferSize = 0;
        float lastConfirmedSegmentEndSeconds = 0;
        std::vector<float> bufferEnergy;
        QString currentText;
        std::vector<AxSegment> confirmedSegments;
        std::vector<AxSegment> unconfirmedSegments;
        std::vector<QString> unconfirmedText;
        std::vector<std::optional<AxResult>> eagerResults;
        std::optional<AxResult> prevResult;
        float lastAgreedSeconds = 0;
        std::vector<AxWordTiming> prevWords;
        std::vector<AxWordTiming> lastAgreedWords;
        std::vector<AxWordTiming> confirmedWords;
        QString confirmedText;
        std::vector<AxWordTiming> hypothesisWords;
        QString hypothesisText;
    };
    using StateChangeCallback = std::function<void(const State& before, const State& after)>;

    static constexpr int agreementCountNeeded = 2;

    EagerAudioStreamTranscriber(std::shared_ptr<AxAudioProcessing> audioProcessor,
                                std::shared_ptr<AxTranscribing> transcriber,
                                AxDecodingOptions decodingOptions, int requiredSegmentsForConfirmation = 2,
                                float silenceThreshold = 0.3f, int compressionCheckWindow = 20,
                                bool useVAD = true, StateChangeCallback stateChangeCallback = {});
    virtual ~EagerAudioStreamTranscriber() = default;
    EagerAudioStreamTranscriber(const EagerAudioStreamTranscriber&) = delete;
    EagerAudioStreamTranscriber& operator=(const EagerAudioStreamTranscriber&) = delete;

    State state() const;
    void setState(State state);

    int requiredSegmentsForConfirmation() const { return requiredSegmentsForConfirmation_; }
    bool useVAD() const { return useVAD_; }
    float silenceThreshold() const { return silenceThreshold_; }
    int compressionCheckWindow() const { return compressionCheckWindow_; }
    const AxDecodingOptions& decodingOptions() const { return decodingOptions_; }

    // Runs until stopStreaming or until a loop step fails. Fails only when live capture cannot start.
    virtual Result<void, AxError> startStreaming();
    virtual void handleAudioBuffer();
    virtual void stopStreaming();
    // One loop step; fails only when its back-off is cancelled.
    virtual Result<void, AxError> transcribeNewAudio();
    virtual std::optional<AxResult> runEagerPass(const std::vector<float>& samples);

    void handleProgress(const AxProgress& progress);
    // Answers false to stop a decode that repeats itself or has become improbable.
    std::optional<bool> earlyStopAnswer(const AxProgress& progress) const;
    // Ends the back-off of the running step with a cancellation error (the loop then ends).
    void cancel();

private:
    void mutate(const std::function<void(State&)>& change);
    Result<void, AxError> backOff();
    void agree(const std::optional<AxResult>& result, size_t sampleCount);

    mutable std::recursive_mutex stateMutex_;
    State state_;
    int requiredSegmentsForConfirmation_;
    bool useVAD_;
    float silenceThreshold_;
    int compressionCheckWindow_;
    std::shared_ptr<AxAudioProcessing> audioProcessor_;
    std::shared_ptr<AxTranscribing> transcriber_;
    AxDecodingOptions decodingOptions_;
    StateChangeCallback stateChangeCallback_;

    std::mutex sleepMutex_;
    std::condition_variable sleepWake_;
    bool cancelled_ = false;
};
