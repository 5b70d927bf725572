/*
 * Writes a whisper.cpp model file whose weights are random or, for quantised matrices, zero. The
 * magic, sizes, mel filters and vocabulary go out in the order the loader expects, and the
 * encoder's and decoder's tensors come last. One writer object carries the output stream, the
 * seeded random generator and the matrix type through all of it, so the same shape gives the same
 * weights again, while adding or moving a random tensor changes the values of those after it.
 */
#include "support/WhisperModelFixture.h"

#include <QDir>
#include <cmath>
#include <fstream>
#include <ggml.h>
#include <random>

namespace {

constexpr uint32_t ggmlFileMagic = 0x67676d6c; // "ggml"
constexpr int32_t textTokenCount = 50257;      // ids 0 … 50256; special tokens follow
constexpr int32_t melCount = 80;
constexpr int32_t fftBins = 201;

class ModelWriter {
public:
    ModelWriter(std::ofstream& out, uint32_t seed) : out_(out), random_(seed) {}

    // Raw bytes in the host's order, with no padding between values, so the type of the argument
    // fixes the width in the file.
    template <typename T> void put(T value) {
        out_.write(reinterpret_cast<const char*>(&value), sizeof value);
    }

    void putString(const std::string& text) {
        put(uint32_t(text.size()));
        out_.write(text.data(), std::streamsize(text.size()));
    }

    // One tensor; dimensions innermost first, as ggml counts them. Matrices and convolution
    // kernels are 16-bit, as in the published models (ggml's convolution needs that).
    void tensor(const std::string& name, std::vector<int32_t> dims, float scale, float offset = 0.0f,
                bool half = false) {
        // Tensor header: number of dimensions, name length, type, the dimensions, then the name
        // without a terminator. The data follows directly.
        put(int32_t(dims.size()));
        put(int32_t(name.size()));
        put(int32_t(half ? GGML_TYPE_F16 : GGML_TYPE_F32));
        int64_t count = 1;
        for (int32_t d : dims) {
            put(d);
            count *= d;
        }
        out_.write(name.data(), std::streamsize(name.size()));
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        // Drawn as floats for both types, so a 16-bit and a 32-bit tensor use up the generator
        // equally.
        std::vector<float> values(static_cast<size_t>(count));
        for (float& v : values)
            v = offset + scale * uniform(random_);
        if (!half) {
            out_.write(reinterpret_cast<const char*>(values.data()),
                       std::streamsize(values.size() * sizeof(float)));
            return;
        }
        std::vector<ggml_fp16_t> halves(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            halves[i] = ggml_fp32_to_fp16(values[i]);
        out_.write(reinterpret_cast<const char*>(halves.data()),
                   std::streamsize(halves.size() * sizeof(ggml_fp16_t)));
    }

    void matrix(const std::string& name, std::vector<int32_t> dims, float scale) {
        if (matrixType_ == GGML_TYPE_F16 || matrixType_ == GGML_TYPE_F32) {
            tensor(name, std::move(dims), scale, 0.0f, matrixType_ == GGML_TYPE_F16);
            return;
        }
        // A quantised type gets the same header, but zero bytes for data, and draws nothing from
        // the generator.
        put(int32_t(dims.size()));
        put(int32_t(name.size()));
        put(int32_t(matrixType_));
        int64_t rows = 1;
        for (size_t i = 0; i < dims.size(); ++i) {
            put(dims[i]);
            // The innermost dimension is the row length, so only the others count as rows: {64,
            // 256} gives 256 rows of 64.
            rows *= i == 0 ? 1 : dims[i];
        }
        out_.write(name.data(), std::streamsize(name.size()));
        // A quantised row is stored in whole blocks, so its length must be a multiple of the
        // type's block size.
        const std::vector<char> zeros(ggml_row_size(matrixType_, dims[0]) * size_t(rows), 0);
        out_.write(zeros.data(), std::streamsize(zeros.size()));
    }

    // The convolution kernels are 16-bit, except in a file of 32-bit weights.
    void kernel(const std::string& name, std::vector<int32_t> dims, float scale) {
        tensor(name, std::move(dims), scale, 0.0f, matrixType_ != GGML_TYPE_F32);
    }

    void setMatrixType(ggml_type type) { matrixType_ = type; }

    void norm(const std::string& prefix, int32_t width) {
        tensor(prefix + ".weight", {width}, 0.1f, 1.0f);
        tensor(prefix + ".bias", {width}, 0.1f);
    }

    void attention(const std::string& prefix, int32_t width) {
        // Keeps sums over a row near the size of the inputs whatever the width; a width of 64
        // gives 0.125.
        const float scale = 1.0f / std::sqrt(float(width));
        matrix(prefix + ".query.weight", {width, width}, scale);
        tensor(prefix + ".query.bias", {width}, 0.1f);
        // Whisper's key projection has no bias, so none is written.
        matrix(prefix + ".key.weight", {width, width}, scale);
        matrix(prefix + ".value.weight", {width, width}, scale);
        tensor(prefix + ".value.bias", {width}, 0.1f);
        matrix(prefix + ".out.weight", {width, width}, scale);
        tensor(prefix + ".out.bias", {width}, 0.1f);
    }

    void mlp(const std::string& prefix, int32_t width) {
        norm(prefix + "_ln", width);
        matrix(prefix + ".0.weight", {width, 4 * width}, 1.0f / std::sqrt(float(width)));
        tensor(prefix + ".0.bias", {4 * width}, 0.1f);
        matrix(prefix + ".2.weight", {4 * width, width}, 1.0f / std::sqrt(float(4 * width)));
        tensor(prefix + ".2.bias", {width}, 0.1f);
    }

private:
    std::ofstream& out_;
    std::mt19937 random_;
    ggml_type matrixType_ = GGML_TYPE_F16;
};

} // namespace

namespace WhisperModelFixture {

// A word's index is its token id: " Hello" is 1 and "lo" is 4, so a change of order changes what
// the ids mean.
const std::vector<std::string>& leadingWords() {
    // whisper.cpp suppresses the blank token " " by name, so the vocabulary must have it.
    static const std::vector<std::string> words = {
        " ", " Hello", " world", " Hel", "lo", " the", " quick", " brown", " fox", ",", ".", " and", " a"};
    return words;
}

bool write(const QString& path, const WhisperModelShape& shape) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    ModelWriter writer(out, shape.seed);
    // The weight type may carry a quantisation version in its thousands; the remainder is the
    // plain type, so 2007 is read as 7.
    writer.setMatrixType(ggml_ftype_to_ggml_type(ggml_ftype(shape.weightType % GGML_QNT_VERSION_FACTOR)));
    // whisper.cpp takes a model for multilingual from 51865 tokens on, so the one extra entry
    // decides it.
    const int32_t vocabularySize = shape.multilingual ? 51865 : 51864;
    const int32_t width = shape.state;

    writer.put(ggmlFileMagic);
    // The order is fixed by the format: the width appears twice, as audio and as text state, and
    // the heads likewise.
    for (int32_t value :
         {vocabularySize, shape.audioContext, width, shape.heads, shape.audioLayers, shape.textContext, width,
          shape.heads, shape.textLayers, melCount, shape.weightType})
        writer.put(value);

    // Mel filters: overlapping triangles over the FFT bins.
    writer.put(melCount);
    writer.put(fftBins);
    for (int32_t m = 0; m < melCount; ++m) {
        // Centres are 201 / 81, about 2.48 bins, apart and each triangle reaches 3 bins to either
        // side, so neighbours overlap and no filter is empty.
        const float centre = float(m + 1) * float(fftBins) / float(melCount + 1);
        for (int32_t f = 0; f < fftBins; ++f)
            writer.put(std::max(0.0f, 1.0f - std::abs(float(f) - centre) / 3.0f));
    }

    // Text tokens only; whisper.cpp names the special tokens itself.
    writer.put(textTokenCount);
    const auto& words = leadingWords();
    // Ids 13 and up get filler names, from " w13" on, so that each has a text of its own.
    for (int32_t i = 0; i < textTokenCount; ++i)
        writer.putString(size_t(i) < words.size() ? words[size_t(i)] : " w" + std::to_string(i));

    writer.tensor("encoder.positional_embedding", {width, shape.audioContext}, 0.1f);
    writer.kernel("encoder.conv1.weight", {3, melCount, width}, 0.1f);
    writer.tensor("encoder.conv1.bias", {1, width}, 0.1f);
    writer.kernel("encoder.conv2.weight", {3, width, width}, 0.1f);
    writer.tensor("encoder.conv2.bias", {1, width}, 0.1f);
    writer.norm("encoder.ln_post", width);
    for (int32_t i = 0; i < shape.audioLayers; ++i) {
        const std::string block = "encoder.blocks." + std::to_string(i);
        writer.mlp(block + ".mlp", width);
        writer.norm(block + ".attn_ln", width);
        writer.attention(block + ".attn", width);
    }
    // Large position embeddings make each decoding step pick a different, confident token, so
    // whisper.cpp neither loops on one token nor falls back to sampling at higher temperatures:
    // a transcription takes one decoding pass.
    writer.tensor("decoder.positional_embedding", {width, shape.textContext}, 100.0f);
    writer.matrix("decoder.token_embedding.weight", {width, vocabularySize}, 4.0f);
    writer.norm("decoder.ln", width);
    for (int32_t i = 0; i < shape.textLayers; ++i) {
        const std::string block = "decoder.blocks." + std::to_string(i);
        writer.mlp(block + ".mlp", width);
        writer.norm(block + ".attn_ln", width);
        writer.attention(block + ".attn", width);
        writer.norm(block + ".cross_attn_ln", width);
        writer.attention(block + ".cross_attn", width);
    }
    // Pushes out buffered bytes so that a full disk shows in the stream's state before it is
    // returned.
    out.flush();
    return bool(out);
}

QString writeDefault(const WhisperModelShape& shape) {
    const QString folder = QDir::homePath() + QStringLiteral("/models");
    QDir().mkpath(folder);
    // The name tells apart seed and language only; other shapes with the same two are written over
    // the same file.
    const QString path =
        folder + QStringLiteral("/ggml-test-%1-%2.bin").arg(shape.seed).arg(shape.multilingual ? "m" : "en");
    return write(path, shape) ? path : QString();
}

} // namespace WhisperModelFixture
