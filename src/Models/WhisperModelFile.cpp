/*
 * Checks that a speech model file has the layout whisper.cpp loads, without keeping its weights.
 * One ModelReader goes through the device from front to back: magic, header, mel filters,
 * vocabulary, tensors. The order matters, because each part is judged by the header, and the
 * header must pass before the map of expected tensors is worked out from it. The tensor entries
 * are then ticked off in that map, and a surplus, repeated, misshapen or absent one fails the
 * file. The first problem found ends the check, with a text that describes it.
 */
#include "Models/WhisperModelFile.h"

#include <QFile>
#include <array>
#include <cstdint>
#include <ggml.h>
#include <map>
#include <optional>
#include <string>

namespace {

// Compared with the first four bytes read as a little-endian number, so the file begins with 6c 6d
// 67 67.
constexpr uint32_t ggmlFileMagic = 0x67676d6c;

// What whisper.cpp can run. It numbers its special tokens and languages from the vocabulary size
// (51864 for English models, 51865 and 51866 for the multilingual ones); it decodes at most half
// the text context as prompt, plus a few tokens that start each window; and its windows of 30 s
// are 1500 audio positions.
constexpr int32_t smallestVocabulary = 51864;
constexpr int32_t largestVocabulary = 51866;
constexpr int32_t largestAudioContext = 1500;
constexpr int32_t smallestTextContext = 16;
constexpr int32_t largestTextContext = 448;
// The caps on width and layers keep the map of expected tensors and its size calculations small,
// whatever the header claims: 64 layers on both sides make 2507 tensors.
constexpr int32_t largestWidth = 4096;
constexpr int32_t largestLayerCount = 64;
constexpr int32_t largestMelBandCount = 128;
constexpr int32_t fftBinCount = 201; // whisper.cpp's spectrogram: 400-point transforms
// Bounds the string that readText allocates before it reads a name.
constexpr int32_t longestTensorName = 256;

// The members stand in the order of the file's numbers, but checkWhisperModelFile reads them by
// its own list of pointers, which is what must follow the file.
struct Header {
    int32_t vocabulary = 0;
    int32_t audioContext = 0;
    int32_t audioWidth = 0;
    int32_t audioHeads = 0;
    int32_t audioLayers = 0;
    int32_t textContext = 0;
    int32_t textWidth = 0;
    int32_t textHeads = 0;
    int32_t textLayers = 0;
    int32_t melBands = 0;
    // Holds ggml's quantisation version times GGML_QNT_VERSION_FACTOR (1000) plus the weight type:
    // 2007 is version 2 and type 7, which is Q8_0.
    int32_t weightType = 0;
};

// The tensor type of the big matrices for a file's weight type (the part below ggml's
// quantisation version factor), as whisper.cpp takes it; none for one it does not know, where
// ggml itself would abort, and for all-32-bit files: whisper.cpp then expects 32-bit convolution
// kernels, which ggml's convolution refuses with an abort at the first transcription.
std::optional<ggml_type> matrixType(int32_t weightType) {
    switch (ggml_ftype(weightType)) {
    case GGML_FTYPE_MOSTLY_F16:
        return GGML_TYPE_F16;
    case GGML_FTYPE_MOSTLY_BF16:
        return GGML_TYPE_BF16;
    case GGML_FTYPE_MOSTLY_Q4_0:
        return GGML_TYPE_Q4_0;
    case GGML_FTYPE_MOSTLY_Q4_1:
        return GGML_TYPE_Q4_1;
    case GGML_FTYPE_MOSTLY_Q1_0:
        return GGML_TYPE_Q1_0;
    case GGML_FTYPE_MOSTLY_Q5_0:
        return GGML_TYPE_Q5_0;
    case GGML_FTYPE_MOSTLY_Q5_1:
        return GGML_TYPE_Q5_1;
    case GGML_FTYPE_MOSTLY_Q8_0:
        return GGML_TYPE_Q8_0;
    case GGML_FTYPE_MOSTLY_MXFP4:
        return GGML_TYPE_MXFP4;
    case GGML_FTYPE_MOSTLY_NVFP4:
        return GGML_TYPE_NVFP4;
    case GGML_FTYPE_MOSTLY_Q2_K:
        return GGML_TYPE_Q2_K;
    case GGML_FTYPE_MOSTLY_Q3_K:
        return GGML_TYPE_Q3_K;
    case GGML_FTYPE_MOSTLY_Q4_K:
        return GGML_TYPE_Q4_K;
    case GGML_FTYPE_MOSTLY_Q5_K:
        return GGML_TYPE_Q5_K;
    case GGML_FTYPE_MOSTLY_Q6_K:
        return GGML_TYPE_Q6_K;
    case GGML_FTYPE_MOSTLY_IQ2_XXS:
        return GGML_TYPE_IQ2_XXS;
    case GGML_FTYPE_MOSTLY_IQ2_XS:
        return GGML_TYPE_IQ2_XS;
    case GGML_FTYPE_MOSTLY_IQ3_XXS:
        return GGML_TYPE_IQ3_XXS;
    case GGML_FTYPE_MOSTLY_IQ1_S:
        return GGML_TYPE_IQ1_S;
    case GGML_FTYPE_MOSTLY_IQ1_M:
        return GGML_TYPE_IQ1_M;
    case GGML_FTYPE_MOSTLY_IQ4_NL:
        return GGML_TYPE_IQ4_NL;
    case GGML_FTYPE_MOSTLY_IQ4_XS:
        return GGML_TYPE_IQ4_XS;
    case GGML_FTYPE_MOSTLY_IQ3_S:
        return GGML_TYPE_IQ3_S;
    case GGML_FTYPE_MOSTLY_IQ2_S:
        return GGML_TYPE_IQ2_S;
    default:
        return std::nullopt;
    }
}

// A tensor type ggml has traits for (removed types have a block size of 0).
bool isKnownType(int32_t type) {
    // The range test comes first, since ggml looks the block size up in a table by type.
    return type >= 0 && type < GGML_TYPE_COUNT && ggml_blck_size(ggml_type(type)) > 0;
}

using Shape = std::array<int64_t, 4>;

// What whisper.cpp would allocate for one name. The shape is in ggml's order, with the row length
// first and unused dimensions set to 1, so that shapes can be compared whole.
struct ExpectedTensor {
    ggml_type type;
    Shape shape;
    // Set by checkTensors once the entry and its data are accepted; it reveals both repeated and
    // absent tensors.
    bool seen = false;

    int64_t elements() const { return shape[0] * shape[1] * shape[2] * shape[3]; }
    // ggml_row_size needs a row of whole blocks, which checkHeader ensures for the matrices. A
    // Q8_0 block packs 32 elements into 34 bytes, so a row of 512 takes 16 * 34 = 544 bytes and a
    // matrix of 512 by 512 takes 278528.
    int64_t bytes() const { return int64_t(ggml_row_size(type, shape[0])) * shape[1] * shape[2] * shape[3]; }
};

// Every tensor whisper.cpp makes for the header, by name, as its loader lays them out (with
// 16-bit convolution kernels, as it makes them for every weight type but all-32-bit).
std::map<std::string, ExpectedTensor> expectedTensors(const Header& h, ggml_type matrix) {
    const ggml_type convolution = GGML_TYPE_F16;
    std::map<std::string, ExpectedTensor> tensors;
    auto add = [&](const std::string& name, ggml_type type, int64_t ne0, int64_t ne1 = 1, int64_t ne2 = 1) {
        tensors.emplace(name, ExpectedTensor{type, Shape{ne0, ne1, ne2, 1}});
    };
    auto norm = [&](const std::string& prefix, int64_t width) {
        add(prefix + ".weight", GGML_TYPE_F32, width);
        add(prefix + ".bias", GGML_TYPE_F32, width);
    };
    // Seven tensors: the key projection has no bias, so a file that brings one fails as holding an
    // unknown tensor.
    auto attention = [&](const std::string& prefix, int64_t width) {
        add(prefix + ".query.weight", matrix, width, width);
        add(prefix + ".query.bias", GGML_TYPE_F32, width);
        add(prefix + ".key.weight", matrix, width, width);
        add(prefix + ".value.weight", matrix, width, width);
        add(prefix + ".value.bias", GGML_TYPE_F32, width);
        add(prefix + ".out.weight", matrix, width, width);
        add(prefix + ".out.bias", GGML_TYPE_F32, width);
    };
    // The 15 tensors that encoder and decoder layers share. The inner layer is four times as wide:
    // for a width of 512, the first matrix is 512 by 2048 and the second 2048 by 512.
    auto block = [&](const std::string& prefix, int64_t width) {
        norm(prefix + ".mlp_ln", width);
        add(prefix + ".mlp.0.weight", matrix, width, 4 * width);
        add(prefix + ".mlp.0.bias", GGML_TYPE_F32, 4 * width);
        add(prefix + ".mlp.2.weight", matrix, 4 * width, width);
        add(prefix + ".mlp.2.bias", GGML_TYPE_F32, width);
        norm(prefix + ".attn_ln", width);
        attention(prefix + ".attn", width);
    };

    add("encoder.positional_embedding", GGML_TYPE_F32, h.audioWidth, h.audioContext);
    // Kernels three positions long; the first takes the mel bands in and gives the model's width
    // out.
    add("encoder.conv1.weight", convolution, 3, h.melBands, h.audioWidth);
    // The convolution biases have the shape {1, width}, while the other biases have {width}; the
    // shape comparison in checkTensors tells the two apart.
    add("encoder.conv1.bias", GGML_TYPE_F32, 1, h.audioWidth);
    add("encoder.conv2.weight", convolution, 3, h.audioWidth, h.audioWidth);
    add("encoder.conv2.bias", GGML_TYPE_F32, 1, h.audioWidth);
    norm("encoder.ln_post", h.audioWidth);
    for (int32_t i = 0; i < h.audioLayers; ++i) {
        block("encoder.blocks." + std::to_string(i), h.audioWidth);
    }
    add("decoder.positional_embedding", GGML_TYPE_F32, h.textWidth, h.textContext);
    add("decoder.token_embedding.weight", matrix, h.textWidth, h.vocabulary);
    norm("decoder.ln", h.textWidth);
    for (int32_t i = 0; i < h.textLayers; ++i) {
        const std::string prefix = "decoder.blocks." + std::to_string(i);
        block(prefix, h.textWidth);
        // Decoder layers also attend to the encoder's output, which adds 9 tensors to the shared
        // 15.
        norm(prefix + ".cross_attn_ln", h.textWidth);
        attention(prefix + ".cross_attn", h.textWidth);
    }
    // In all 11 tensors outside the layers, 15 for each audio layer and 24 for each text layer:
    // with 6 of each, 11 + 90 + 144 = 245.
    return tensors;
}

// Reads the file's little-endian values, never past its end.
class ModelReader {
public:
    explicit ModelReader(QIODevice& device) : device_(device), left_(device.size() - device.pos()) {}

    qint64 left() const { return left_; }

    bool read(int32_t& value) { return readRaw(&value, sizeof value); }
    bool read(uint32_t& value) { return readRaw(&value, sizeof value); }
    // Allocates the whole length before reading, so the caller must have checked that it is
    // neither negative nor huge.
    bool readText(std::string& text, qint64 length) {
        text.resize(size_t(length));
        return readRaw(text.data(), length);
    }
    // Tested against the bytes left, because seeking a QFile past its end can succeed and would
    // hide a file that was cut off.
    bool skip(qint64 bytes) {
        if (bytes < 0 || bytes > left_ || !device_.seek(device_.pos() + bytes)) {
            return false;
        }
        left_ -= bytes;
        return true;
    }

private:
    // A short read counts as a failure, and left_ then keeps its old value; the callers give up on
    // the file at that point.
    bool readRaw(void* data, qint64 bytes) {
        if (bytes > left_ || device_.read(static_cast<char*>(data), bytes) != bytes) {
            return false;
        }
        left_ -= bytes;
        return true;
    }

    QIODevice& device_;
    qint64 left_;
};

bool within(int32_t value, int32_t lowest, int32_t highest) {
    return value >= lowest && value <= highest;
}

// Everything later relies on these limits. The order counts here too: the width and the head
// counts are known to be positive before they are used in a remainder, and the weight type is
// known before its block size is asked for.
Result<void, QString> checkHeader(const Header& h) {
    if (!within(h.vocabulary, smallestVocabulary, largestVocabulary)) {
        return fail(QStringLiteral("a vocabulary of %1 tokens").arg(h.vocabulary));
    }
    if (!within(h.audioContext, 1, largestAudioContext) ||
        !within(h.textContext, smallestTextContext, largestTextContext)) {
        return fail(QStringLiteral("contexts of %1 audio and %2 text positions")
                        .arg(h.audioContext)
                        .arg(h.textContext));
    }
    // With both widths equal, the tests of heads and blocks below need only the audio width.
    if (!within(h.audioWidth, 1, largestWidth) || h.textWidth != h.audioWidth) {
        return fail(QStringLiteral("widths of %1 and %2").arg(h.audioWidth).arg(h.textWidth));
    }
    for (const int32_t heads : {h.audioHeads, h.textHeads}) {
        // Each head gets an equal share of the width: 8 heads split 512 into 64 each, while 6
        // would leave a remainder and fail.
        if (!within(heads, 1, h.audioWidth) || h.audioWidth % heads != 0) {
            return fail(QStringLiteral("%1 attention heads for a width of %2").arg(heads).arg(h.audioWidth));
        }
    }
    if (!within(h.audioLayers, 1, largestLayerCount) || !within(h.textLayers, 1, largestLayerCount)) {
        return fail(QStringLiteral("%1 audio and %2 text layers").arg(h.audioLayers).arg(h.textLayers));
    }
    if (!within(h.melBands, 1, largestMelBandCount)) {
        return fail(QStringLiteral("%1 mel bands").arg(h.melBands));
    }
    // Negative values are refused before the remainder, which would keep their sign. 2007 % 1000
    // leaves 7, for Q8_0.
    const std::optional<ggml_type> matrix =
        h.weightType >= 0 ? matrixType(h.weightType % GGML_QNT_VERSION_FACTOR) : std::nullopt;
    if (!matrix) {
        return fail(QStringLiteral("the weight type %1, which whisper.cpp cannot run").arg(h.weightType));
    }
    // Each matrix row is a whole number of the weight type's blocks.
    if (h.audioWidth % ggml_blck_size(*matrix) != 0) {
        // A Q5_K block holds 256 elements, so a width of 512 fits, but one of 384 ends here.
        return fail(QStringLiteral("the weight type %1, whose blocks do not fit a width of %2")
                        .arg(h.weightType)
                        .arg(h.audioWidth));
    }
    return {};
}

Result<void, QString> checkFiltersAndVocabulary(ModelReader& reader, const Header& h) {
    int32_t bands = 0;
    int32_t bins = 0;
    if (!reader.read(bands) || !reader.read(bins)) {
        return fail(QStringLiteral("the file ends in its mel filters"));
    }
    if (bands != h.melBands || bins != fftBinCount) {
        return fail(
            QStringLiteral("mel filters of %1 by %2 for %3 bands").arg(bands).arg(bins).arg(h.melBands));
    }
    // The filter values are passed over unread: 80 bands by 201 bins of 4 bytes are 64320 bytes.
    if (!reader.skip(qint64(bands) * bins * qint64(sizeof(float)))) {
        return fail(QStringLiteral("the file ends in its mel filters"));
    }
    int32_t tokens = 0;
    // The list may be shorter than the header's vocabulary, even empty, as whisper.cpp makes up
    // the remaining tokens itself; a longer one is refused.
    if (!reader.read(tokens) || !within(tokens, 0, h.vocabulary)) {
        return fail(QStringLiteral("a vocabulary list of %1 tokens for %2").arg(tokens).arg(h.vocabulary));
    }
    for (int32_t i = 0; i < tokens; ++i) {
        // Unsigned and widened to 64 bits for skip, so a length of 2^31 or more stays positive and
        // fails against the bytes left. A token of length zero is accepted.
        uint32_t length = 0;
        if (!reader.read(length) || !reader.skip(qint64(length))) {
            return fail(QStringLiteral("the file ends in token %1 of its vocabulary").arg(i));
        }
    }
    return {};
}

Result<void, QString> checkTensors(ModelReader& reader, std::map<std::string, ExpectedTensor>& tensors) {
    // whisper.cpp stops at the end of the file, also within the three numbers that start an entry.
    constexpr qint64 entryStart = 3 * sizeof(int32_t);
    while (reader.left() >= entryStart) {
        // The loop condition has made sure of these twelve bytes, so the results of the three
        // reads are dropped. Should the device fail all the same, dimensions or nameLength stays
        // 0, or type keeps its 0.
        int32_t dimensions = 0;
        int32_t nameLength = 0;
        int32_t type = 0;
        (void)reader.read(dimensions);
        (void)reader.read(nameLength);
        (void)reader.read(type);
        if (!within(dimensions, 1, 4) || !within(nameLength, 1, longestTensorName)) {
            return fail(QStringLiteral("a tensor of %1 dimensions with a name of %2 bytes")
                            .arg(dimensions)
                            .arg(nameLength));
        }
        // Dimensions the entry leaves out count as 1, so a bias stored with one dimension matches
        // {width, 1, 1, 1}. Zero or negative sizes need no test of their own, as they match no
        // expected shape.
        Shape shape{1, 1, 1, 1};
        for (int32_t d = 0; d < dimensions; ++d) {
            int32_t size = 0;
            if (!reader.read(size)) {
                return fail(QStringLiteral("the file ends in a tensor's shape"));
            }
            shape[size_t(d)] = size;
        }
        std::string name;
        if (!reader.readText(name, nameLength)) {
            return fail(QStringLiteral("the file ends in a tensor's name"));
        }
        const auto found = tensors.find(name);
        if (found == tensors.end()) {
            return fail(QStringLiteral("the unknown tensor \"%1\"").arg(QString::fromStdString(name)));
        }
        // A reference into the map, so that setting seen below marks the map's own entry.
        ExpectedTensor& expected = found->second;
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
        if (expected.seen) {
            return fail(QStringLiteral("the tensor %1 twice").arg(quoted));
        }
        if (shape != expected.shape) {
            return fail(QStringLiteral("the tensor %1 in the wrong shape").arg(quoted));
        }
        // whisper.cpp's own test of the data size, with the size of the type the entry names.
        if (!isKnownType(type) ||
            expected.elements() * int64_t(ggml_type_size(ggml_type(type))) / ggml_blck_size(expected.type) !=
                expected.bytes()) {
            // The division uses the expected type's block size. Where Q8_0 is expected at 512 by
            // 512, an entry of that type gives 262144 * 34 / 32 = 278528 and passes, while one of
            // F16 gives 262144 * 2 / 32 = 16384 and fails. Types of equal size, such as F16 and
            // BF16, pass for each other.
            return fail(QStringLiteral("the tensor %1 of type %2").arg(quoted).arg(type));
        }
        // Moves to the next entry by the expected size, which the test above has matched to the
        // entry's type.
        if (!reader.skip(expected.bytes())) {
            return fail(QStringLiteral("the file ends in the tensor %1").arg(quoted));
        }
        expected.seen = true;
    }
    // Catches a file that ends neatly between two tensors; the map is sorted, so the first absent
    // name in that order is reported.
    for (const auto& [name, expected] : tensors) {
        if (!expected.seen) {
            return fail(QStringLiteral("no tensor \"%1\"").arg(QString::fromStdString(name)));
        }
    }
    return {};
}

} // namespace

Result<void, QString> checkWhisperModelFile(QIODevice& device) {
    ModelReader reader(device);
    uint32_t magic = 0;
    if (!reader.read(magic) || magic != ggmlFileMagic) {
        return fail(QStringLiteral("not a whisper.cpp model file"));
    }
    Header h;
    // The list gives the order of the numbers in the file; a swap would put values into the wrong
    // members.
    for (int32_t* value :
         {&h.vocabulary, &h.audioContext, &h.audioWidth, &h.audioHeads, &h.audioLayers, &h.textContext,
          &h.textWidth, &h.textHeads, &h.textLayers, &h.melBands, &h.weightType}) {
        if (!reader.read(*value)) {
            return fail(QStringLiteral("the file ends in its header"));
        }
    }
    if (auto checked = checkHeader(h); !checked) {
        return checked;
    }
    if (auto checked = checkFiltersAndVocabulary(reader, h); !checked) {
        return checked;
    }
    // The optional can be dereferenced because checkHeader has already refused weight types
    // without a matrix type.
    auto tensors = expectedTensors(h, *matrixType(h.weightType % GGML_QNT_VERSION_FACTOR));
    return checkTensors(reader, tensors);
}

Result<void, QString> checkWhisperModelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("the file cannot be opened: ") + file.errorString());
    }
    // Picks the device overload; the file is still at its start and stays open until the check
    // returns.
    return checkWhisperModelFile(file);
}
