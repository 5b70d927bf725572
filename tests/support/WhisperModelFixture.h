#pragma once

// Writes small whisper.cpp model files for tests: the real ggml file layout (magic, hyper-
// parameters, mel filters, vocabulary, named tensors) with tiny dimensions and weights drawn
// from a fixed seed, so that whisper.cpp loads and runs them for real in milliseconds. What
// such a model "hears" is meaningless, but it is the same for the same seed and audio.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

struct WhisperModelShape {
    int32_t state = 16; // width of encoder and decoder
    int32_t heads = 2;
    int32_t audioLayers = 1;
    int32_t textLayers = 1;
    int32_t audioContext = 1500; // 30 s of audio, as whisper.cpp's windows expect
    int32_t textContext = 32;    // at most 16 tokens per window keeps a run short
    bool multilingual = true;    // 51865 tokens (languages, translate) or English-only 51864
    uint32_t seed = 1;
    // The file's weight type (a ggml_ftype): the big matrices are written in its tensor type
    // (quantised ones as zero blocks, ggml's row size for the width), the rest as whisper.cpp
    // expects them.
    int32_t weightType = 1;
};

namespace WhisperModelFixture {

// The text tokens the vocabulary starts with; the remaining text tokens are filler words.
const std::vector<std::string>& leadingWords();

// Writes the model file; false when the file cannot be written.
bool write(const QString& path, const WhisperModelShape& shape = {});

// Writes the file below the home folder (each test process has its own) and returns its
// path, or the empty text when it cannot be written.
QString writeDefault(const WhisperModelShape& shape = {});

} // namespace WhisperModelFixture
