/*
 * Finds speech by running an onnxruntime model over consecutive windows of samples. create loads
 * the session and builds the detector; process feeds each window's probability to the segmenter,
 * which turns them into speech ranges at the end. The model's recurrent state is carried from
 * window to window in state_, so one detector handles one recording at a time. collect_speech then
 * cuts the ranges of the latest process call out of the samples it is given.
 */
#include "Speech/vad/SpeechDetector.h"

#include "Foundation/Logging.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Run pairs names with tensors by position, so this order must match the inputs array in
// runWindow.
constexpr const char* inputNames[] = {"input", "state", "sr"};
constexpr const char* outputNames[] = {"output", "stateN"};

// Sessions keep a reference to their environment, so one environment serves the process and
// is never destroyed.
Ort::Env& sharedEnvironment() {
    static Ort::Env* environment = new Ort::Env(ORT_LOGGING_LEVEL_WARNING, "ParlaDiarize");
    return *environment;
}

} // namespace

// Half the processors, but at least 4 and no more than exist: 16 gives 8, 8 gives 4, 2 gives 2. A
// count of 0 gives 1, as the upper bound is kept at 1 or more.
int speechDetectionThreadCount(int processorCount) {
    const int half = processorCount / 2;
    return std::clamp(half >= 5 ? half : 4, 1, std::max(1, processorCount));
}

int speechDetectionThreadCount() {
    // The processors this thread may run on: Qt reads its affinity (sched_getaffinity), not the
    // machine's total.
    return speechDetectionThreadCount(QThread::idealThreadCount());
}

std::shared_ptr<Ort::Session> create_onnx_session(const std::string& path) {
    if (!loadOnnxRuntime()) {
        Logging::error({"Speech detection: could not load the model", path, ": onnxruntime is missing"});
        return nullptr;
    }
    try {
        // Made only after the library is loaded, and inside the try because creating the
        // environment can throw too.
        Ort::Env& environment = sharedEnvironment();
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(speechDetectionThreadCount());
        // Zero leaves the number to onnxruntime.
        options.SetInterOpNumThreads(0);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        return std::make_shared<Ort::Session>(environment, path.c_str(), options);
    } catch (const Ort::Exception& exception) {
        Logging::error({"Speech detection: could not load the model", path, ":", exception.what()});
        return nullptr;
    }
}

std::unique_ptr<SpeechDetector> SpeechDetector::create(const std::string& modelPath) {
    auto session = create_onnx_session(modelPath);
    if (!session)
        return nullptr;
    try {
        return std::make_unique<SpeechDetector>(std::move(session));
    } catch (const Ort::Exception& exception) {
        Logging::error({"Speech detection: could not prepare the detector:", exception.what()});
        return nullptr;
    }
}

SpeechDetector::SpeechDetector(std::shared_ptr<Ort::Session> session)
    : session_(std::move(session)),
      memoryInfo_(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault)),
      segmenter_(window_size_samples, threshold, min_silence_samples, min_speech_samples),
      input_(size_t(window_size_samples), 0.0f) {
    sr_[0] = sample_rate;
    inputShape_ = {1, window_size_samples};
}

// The tensors wrap the member buffers without copying them, so the buffers must stay in place
// during Run. The new state is copied back into state_ for the next window, which is why windows
// must run in order. A failure leaves `probability` unset.
bool SpeechDetector::runWindow(float& probability) {
    try {
        std::array<Ort::Value, 3> inputs = {
            Ort::Value::CreateTensor<float>(memoryInfo_, input_.data(), input_.size(), inputShape_.data(),
                                            inputShape_.size()),
            Ort::Value::CreateTensor<float>(memoryInfo_, state_.data(), state_.size(), stateShape_.data(),
                                            stateShape_.size()),
            Ort::Value::CreateTensor<int64_t>(memoryInfo_, sr_.data(), sr_.size(), srShape_.data(),
                                              srShape_.size())};
        auto outputs =
            session_->Run(Ort::RunOptions{nullptr}, inputNames, inputs.data(), inputs.size(), outputNames, 2);
        probability = outputs[0].GetTensorData<float>()[0];
        std::memcpy(state_.data(), outputs[1].GetTensorData<float>(), state_.size() * sizeof(float));
        return true;
    } catch (const Ort::Exception& exception) {
        Logging::error({"Speech detection: the model failed on a window:", exception.what()});
        return false;
    }
}

// An empty list means no speech was found, while nullopt means the model failed. Everything left
// from an earlier recording is cleared first.
std::optional<std::vector<SpeechSegment>> SpeechDetector::process(const float* samples, int32_t count) {
    state_.fill(0.0f);
    segmenter_.reset();
    speeches_.clear();
    audio_length_samples = count;
    if (count <= 0)
        return speeches_;
    // Only full windows reach the model. With a window of 512, 1300 samples give windows at 0 and
    // 512, and the last 276 are not scored, though finish still receives the full length.
    for (int64_t j = 0; j + window_size_samples <= audio_length_samples; j += window_size_samples) {
        std::copy(samples + j, samples + j + window_size_samples, input_.begin());
        float probability = 0.0f;
        if (!runWindow(probability)) {
            segmenter_.reset();
            return std::nullopt;
        }
        segmenter_.addWindow(probability);
    }
    speeches_ = segmenter_.finish(audio_length_samples);
    return speeches_;
}

void SpeechDetector::collect_speech(const std::vector<float>& samples, std::vector<float>& output,
                                    int padMs) const {
    output.clear();
    const auto pad = int64_t(float(sr_per_ms) * float(padMs));
    const auto count = int64_t(samples.size());
    for (const auto& speech : speeches_) {
        const int64_t from = std::max<int64_t>(0, speech.start - pad);
        const int64_t to = std::min<int64_t>(speech.end + pad, count);
        if (from < to)
            output.insert(output.end(), samples.begin() + from, samples.begin() + to);
        // A tenth of a second of silence follows each range, the last one included; at 16000 Hz
        // that is 1600 zeros.
        output.insert(output.end(), size_t(double(sample_rate) * 0.1), 0.0f);
    }
    // One gain for the whole output keeps the loudness of the ranges relative to each other.
    normalize_peak(output);
}

void normalize_peak(std::vector<float>& samples) {
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    // Empty or all-zero input has no peak and is left as it is, avoiding a division by zero. A
    // peak of 0.25 multiplies every sample by 4.
    if (peak > 0.0f)
        for (float& sample : samples)
            sample /= peak;
}
