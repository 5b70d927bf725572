/*
 * Cuts the audio into consecutive windows, runs the session on each and adds up the first value of
 * each result. The session is built once in the constructor and reused, while the recurrent state
 * lives inside one call of `run`, so every call starts again from zeros.
 */
#include "OneThreadSpeechLoop.h"

#include <algorithm>
#include <array>

Ort::SessionOptions OneThreadSpeechLoop::options() {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    return options;
}

Ort::Env OneThreadSpeechLoop::environment() {
    // Must come before the `Ort::Env` below, whose constructor already calls into the library.
    loadOnnxRuntime();
    return Ort::Env(ORT_LOGGING_LEVEL_WARNING, "bench");
}

OneThreadSpeechLoop::OneThreadSpeechLoop(const char* modelPath)
    : environment_(environment()), session_(environment_, modelPath, options()),
      memory_(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault)) {}

float OneThreadSpeechLoop::run(const std::vector<float>& samples) {
    static constexpr std::array<int64_t, 2> inputShape{1, 512};
    static constexpr std::array<int64_t, 3> stateShape{2, 1, 128};
    static constexpr std::array<int64_t, 1> rateShape{1};
    static constexpr const char* inputNames[] = {"input", "state", "sr"};
    static constexpr const char* outputNames[] = {"output", "stateN"};
    std::vector<float> window(512);
    std::vector<float> carried(2 * 128, 0.0f);
    int64_t sampleRate = 16000;
    float speech = 0;
    // A remainder shorter than a window is dropped: 1,200 samples give windows at 0 and 512, and
    // the last 176 go unused.
    for (std::size_t start = 0; start + 512 <= samples.size(); start += 512) {
        std::copy_n(samples.begin() + std::ptrdiff_t(start), 512, window.begin());
        // The tensors only point at these buffers, which must therefore outlive the call to `Run`.
        std::array<Ort::Value, 3> inputs{
            Ort::Value::CreateTensor<float>(memory_, window.data(), window.size(), inputShape.data(), 2),
            Ort::Value::CreateTensor<float>(memory_, carried.data(), carried.size(), stateShape.data(), 3),
            Ort::Value::CreateTensor<int64_t>(memory_, &sampleRate, 1, rateShape.data(), 1)};
        auto outputs = session_.Run(Ort::RunOptions{nullptr}, inputNames, inputs.data(), 3, outputNames, 2);
        speech += outputs[0].GetTensorData<float>()[0];
        const float* next = outputs[1].GetTensorData<float>();
        // Copied now because `outputs` frees its tensors when this pass ends.
        std::copy_n(next, carried.size(), carried.begin());
    }
    return speech;
}
