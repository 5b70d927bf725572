#pragma once

// The least a program can do with the Silero voice-activity model: one onnxruntime session on
// one thread, run window after window (512 samples of 16 kHz audio) with the recurrent state
// carried from each window to the next. The baseline of the speech-detection benchmarks.

#include "Speech/vad/OnnxRuntime.h"

#include <vector>

class OneThreadSpeechLoop {
public:
    explicit OneThreadSpeechLoop(const char* modelPath);

    // Runs every whole window of the samples; the sum of the speech probabilities.
    float run(const std::vector<float>& samples);

private:
    static Ort::SessionOptions options();
    // onnxruntime loaded first.
    static Ort::Env environment();

    Ort::Env environment_;
    Ort::Session session_;
    Ort::MemoryInfo memory_;
};
