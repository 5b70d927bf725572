#pragma once

// The windowed speech detector: runs the Silero voice-activity model (version 5 interface)
// over 512-sample windows of 16 kHz audio through onnxruntime and cuts the audio into speech
// segments. The session and every buffer are made once; each run starts from a reset state.
// One call at a time.

#include "Speech/vad/OnnxRuntime.h"
#include "Speech/vad/SpeechSegment.h"
#include "Speech/vad/SpeechSegmenter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// onnxruntime's threads for one window: half the processors, at least 4, never more than there
// are processors.
int speechDetectionThreadCount(int processorCount);
// The same for the processors the calling thread may run on.
int speechDetectionThreadCount();

// The session for the model at `path` (loading onnxruntime first), or null when onnxruntime cannot
// be loaded or cannot load the model.
std::shared_ptr<Ort::Session> create_onnx_session(const std::string& path);

class SpeechDetector {
public:
    // Null when the model cannot be loaded.
    static std::unique_ptr<SpeechDetector> create(const std::string& modelPath);

    explicit SpeechDetector(std::shared_ptr<Ort::Session> session);

    // The speech segments of the samples, in time order; none when onnxruntime failed.
    std::optional<std::vector<SpeechSegment>> process(const float* samples, int32_t count);

    // The finished segments of the last run, each widened by `padMs`, each followed by 100 ms
    // of silence, the whole peak-normalised.
    void collect_speech(const std::vector<float>& samples, std::vector<float>& output, int padMs) const;

    const std::vector<SpeechSegment>& speeches() const { return speeches_; }

private:
    bool runWindow(float& probability);

    std::shared_ptr<Ort::Session> session_;
    Ort::AllocatorWithDefaultOptions allocator_;
    Ort::MemoryInfo memoryInfo_;

    int32_t sample_rate = 16000;
    int32_t sr_per_ms = sample_rate / 1000;
    int64_t window_size_samples = 32 * sr_per_ms;
    float threshold = 0.48f;
    int64_t min_silence_samples = 0 * sr_per_ms;
    int64_t min_speech_samples = 32 * sr_per_ms;
    int32_t audio_length_samples = 0;

    SpeechSegmenter segmenter_;
    std::vector<SpeechSegment> speeches_;

    std::vector<float> input_;
    std::array<float, 2 * 1 * 128> state_{};
    std::array<int64_t, 1> sr_{};
    std::array<int64_t, 2> inputShape_{};
    std::array<int64_t, 3> stateShape_{2, 1, 128};
    std::array<int64_t, 1> srShape_{1};
};

// Divides every sample by the largest absolute sample when that is above 0.
void normalize_peak(std::vector<float>& samples);
