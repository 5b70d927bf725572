#pragma once

// What a model does, and how an on-device model is run and stored.

// Speech to text, text rewriting by a language model, speech detection.
enum class ModelType { voice, language, vad };

// `ggml`: one model file (whisper.cpp, GGUF for llama.cpp, or the speech detector's ONNX file).
// `ax`: a folder of CoreML-layout files run by the on-device CoreML speech engine.
enum class EngineType { ggml, ax };
