/*
 * Builds a llama-architecture GGUF file from another model's metadata and random weights. The
 * metadata is copied first and its shape keys are then replaced, while the weights are filled into
 * one ggml memory pool sized in advance. The GGUF context refers to the tensors in that pool, so
 * the pool has to live until the file is written. All matrices draw from a single random
 * generator, so the order in which they are created decides their values.
 */
#include "GeneratedLlamaModel.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <ggml.h>
#include <gguf.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Has to be a multiple of the head count: 1024 / 16 gives 64 dimensions per head.
constexpr int width = 1024;
constexpr int layers = 12;
constexpr int feedForward = 2816;
constexpr int heads = 16;
// Has to match the tensors added for each layer in ensure(), two norms and seven matrices, because
// the pool size is computed from it.
constexpr int tensorsPerLayer = 9;
constexpr uint32_t seed = 7;

struct GgufDeleter {
    void operator()(gguf_context* context) const { gguf_free(context); }
};
struct GgmlDeleter {
    void operator()(ggml_context* context) const { ggml_free(context); }
};

// Creates tensors in a context it does not own. That context must allocate tensor data, since both
// methods write through the data pointer at once.
class Weights {
public:
    explicit Weights(ggml_context* context) : context_(context), random_(seed) {}

    ggml_tensor* ones(const std::string& name, int64_t length) {
        ggml_tensor* tensor = ggml_new_tensor_1d(context_, GGML_TYPE_F32, length);
        ggml_set_name(tensor, name.c_str());
        auto* data = static_cast<float*>(tensor->data);
        std::fill(data, data + length, 1.0f);
        return tensor;
    }

    // Rows of `columns` values, uniform with the variance 1/columns; rows listed in `zeroRows` are 0.
    ggml_tensor* matrix(const std::string& name, int64_t columns, int64_t rows,
                        const std::vector<int64_t>& zeroRows = {}) {
        ggml_tensor* tensor = ggml_new_tensor_2d(context_, GGML_TYPE_Q8_0, columns, rows);
        ggml_set_name(tensor, name.c_str());
        // A uniform distribution on [-b, b] has the variance b²/3, so b = sqrt(3 / columns) gives
        // 1/columns. For 1024 columns b is about 0.054.
        const float bound = std::sqrt(3.0f / float(columns));
        std::uniform_real_distribution<float> value(-bound, bound);
        const size_t rowBytes = ggml_row_size(GGML_TYPE_Q8_0, columns);
        std::vector<float> row(static_cast<size_t>(columns));
        for (int64_t index = 0; index < rows; ++index) {
            const bool zero = std::find(zeroRows.begin(), zeroRows.end(), index) != zeroRows.end();
            for (float& entry : row) {
                // A zero row draws nothing from the generator, so listing one shifts the values of
                // everything created after it.
                entry = zero ? 0.0f : value(random_);
            }
            // Quantises one row at a time into its place in the tensor, so only a single row is
            // ever held as floats.
            ggml_quantize_chunk(GGML_TYPE_Q8_0, row.data(),
                                static_cast<char*>(tensor->data) + index * rowBytes, 0, 1, columns, nullptr);
        }
        return tensor;
    }

private:
    ggml_context* context_;
    std::mt19937 random_;
};

} // namespace

namespace GeneratedLlamaModel {

bool ensure(const QString& storiesModelPath, const QString& path) {
    // The size is 0 for a missing file as well as an empty one, and both are generated. A file
    // with content is kept as it is, so changed constants take effect only once it is deleted.
    if (QFileInfo(path).size() > 0) {
        return true;
    }
    ggml_context* storiesTensors = nullptr;
    // With true for no_alloc, only the metadata and tensor descriptions are read, not the weights.
    const std::unique_ptr<gguf_context, GgufDeleter> stories(
        gguf_init_from_file(storiesModelPath.toUtf8().constData(), {true, &storiesTensors}));
    const std::unique_ptr<ggml_context, GgmlDeleter> storiesOwner(storiesTensors);
    if (!stories) {
        return false;
    }
    const int64_t vocabulary =
        gguf_get_arr_n(stories.get(), gguf_find_key(stories.get(), "tokenizer.ggml.tokens"));
    const int64_t endOfText =
        gguf_get_val_u32(stories.get(), gguf_find_key(stories.get(), "tokenizer.ggml.eos_token_id"));

    const std::unique_ptr<gguf_context, GgufDeleter> model(gguf_init_empty());
    // Has to come before the setters below, because it would overwrite their values with those of
    // the stories model.
    gguf_set_kv(model.get(), stories.get());
    gguf_set_val_str(model.get(), "general.name", "generated benchmark model");
    gguf_set_val_u32(model.get(), "general.file_type", 7); // mostly 8-bit
    gguf_remove_key(model.get(), "general.source.note");
    gguf_set_val_u32(model.get(), "llama.context_length", 4096);
    gguf_set_val_u32(model.get(), "llama.embedding_length", width);
    gguf_set_val_u32(model.get(), "llama.block_count", layers);
    gguf_set_val_u32(model.get(), "llama.feed_forward_length", feedForward);
    gguf_set_val_u32(model.get(), "llama.rope.dimension_count", width / heads);
    gguf_set_val_u32(model.get(), "llama.attention.head_count", heads);
    // As many key/value heads as query heads, which is why attn_k and attn_v are full square
    // matrices.
    gguf_set_val_u32(model.get(), "llama.attention.head_count_kv", heads);

    const size_t squareBytes = ggml_row_size(GGML_TYPE_Q8_0, width) * width;
    const size_t feedBytes = ggml_row_size(GGML_TYPE_Q8_0, width) * feedForward;
    // Four square and three feed-forward matrices per layer, two vocabulary matrices, 2 * 12 + 1 =
    // 25 float norms, and headers with 64 spare bytes for 9 * 12 + 3 = 111 tensors. A tensor added
    // below needs its share here, or the pool runs out.
    const size_t bytes = layers * (4 * squareBytes + 3 * feedBytes) +
                         2 * ggml_row_size(GGML_TYPE_Q8_0, width) * size_t(vocabulary) +
                         size_t(2 * layers + 1) * width * sizeof(float) +
                         size_t(tensorsPerLayer * layers + 3) * (ggml_tensor_overhead() + 64);
    const std::unique_ptr<ggml_context, GgmlDeleter> tensors(ggml_init({bytes, nullptr, false}));
    if (!tensors) {
        return false;
    }
    Weights weights(tensors.get());
    const auto add = [&](ggml_tensor* tensor) { gguf_add_tensor(model.get(), tensor); };
    add(weights.matrix("token_embd.weight", width, vocabulary));
    add(weights.ones("output_norm.weight", width));
    // The matrix has one row per token, so the token's id is its row index.
    add(weights.matrix("output.weight", width, vocabulary, {endOfText}));
    for (int layer = 0; layer < layers; ++layer) {
        const std::string block = "blk." + std::to_string(layer) + ".";
        add(weights.ones(block + "attn_norm.weight", width));
        add(weights.matrix(block + "attn_q.weight", width, width));
        add(weights.matrix(block + "attn_k.weight", width, width));
        add(weights.matrix(block + "attn_v.weight", width, width));
        add(weights.matrix(block + "attn_output.weight", width, width));
        add(weights.ones(block + "ffn_norm.weight", width));
        add(weights.matrix(block + "ffn_gate.weight", width, feedForward));
        // Columns and rows are swapped, as this matrix maps the feed-forward width back to the
        // model width.
        add(weights.matrix(block + "ffn_down.weight", feedForward, width));
        add(weights.matrix(block + "ffn_up.weight", width, feedForward));
    }
    // Written under another name first, so an interrupted run leaves nothing at the final path
    // that the size check above would accept.
    const QString partial = path + QStringLiteral(".partial");
    if (!gguf_write_to_file(model.get(), partial.toUtf8().constData(), false)) {
        QFile::remove(partial);
        return false;
    }
    // QFile::rename does not replace an existing file, so an empty one left at the path has to go
    // first.
    QFile::remove(path);
    return QFile::rename(partial, path);
}

} // namespace GeneratedLlamaModel
