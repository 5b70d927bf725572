/*
 * Reads the magic and the eleven 32-bit fields after it, and rejects a header whose sizes or
 * weight type whisper.cpp could not work with.
 */
#include "Speech/WhisperModelHeader.h"

#include <QFile>
#include <array>
#include <cstdint>
#include <cstring>
#include <ggml.h>

namespace {

constexpr uint32_t ggmlFileMagic = 0x67676d6c;

// A type that is not listed is refused, so support for a new ggml type has to be added here too.
bool knownWeightType(int32_t ftype) {
    switch (ggml_ftype(ftype)) {
    case GGML_FTYPE_ALL_F32:
    case GGML_FTYPE_MOSTLY_F16:
    case GGML_FTYPE_MOSTLY_BF16:
    case GGML_FTYPE_MOSTLY_Q4_0:
    case GGML_FTYPE_MOSTLY_Q4_1:
    case GGML_FTYPE_MOSTLY_Q1_0:
    case GGML_FTYPE_MOSTLY_Q5_0:
    case GGML_FTYPE_MOSTLY_Q5_1:
    case GGML_FTYPE_MOSTLY_Q8_0:
    case GGML_FTYPE_MOSTLY_MXFP4:
    case GGML_FTYPE_MOSTLY_NVFP4:
    case GGML_FTYPE_MOSTLY_Q2_K:
    case GGML_FTYPE_MOSTLY_Q3_K:
    case GGML_FTYPE_MOSTLY_Q4_K:
    case GGML_FTYPE_MOSTLY_Q5_K:
    case GGML_FTYPE_MOSTLY_Q6_K:
    case GGML_FTYPE_MOSTLY_IQ2_XXS:
    case GGML_FTYPE_MOSTLY_IQ2_XS:
    case GGML_FTYPE_MOSTLY_IQ3_XXS:
    case GGML_FTYPE_MOSTLY_IQ1_S:
    case GGML_FTYPE_MOSTLY_IQ1_M:
    case GGML_FTYPE_MOSTLY_IQ4_NL:
    case GGML_FTYPE_MOSTLY_IQ4_XS:
    case GGML_FTYPE_MOSTLY_IQ3_S:
    case GGML_FTYPE_MOSTLY_IQ2_S:
        return true;
    default:
        return false;
    }
}

} // namespace

bool whisperModelHeaderIsPlausible(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    uint32_t magic = 0;
    if (file.read(reinterpret_cast<char*>(&magic), sizeof magic) != sizeof magic || magic != ggmlFileMagic)
        return true;
    // vocabulary, audio context, audio state, audio heads, audio layers, text context, text
    // state, text heads, text layers, mel bands, weight type
    std::array<int32_t, 11> values{};
    const auto bytes = qint64(sizeof(int32_t) * values.size());
    // With the right magic, a file too short for the header is rejected, not left to whisper.cpp.
    if (file.read(reinterpret_cast<char*>(values.data()), bytes) != bytes)
        return false;
    // Only the ten sizes are checked here; the weight type may be 0, which is plain F32.
    for (size_t i = 0; i < 10; ++i)
        if (values[i] <= 0 || values[i] > (1 << 20))
            return false;
    // The decoder attends to the encoder's output, so both state sizes must match.
    if (values[2] != values[6] || values[10] < 0)
        return false;
    // Quantized files store version * 1000 + type: 2007 % 1000 gives 7, Q8_0.
    return knownWeightType(values[10] % GGML_QNT_VERSION_FACTOR);
}
