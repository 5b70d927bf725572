/*
 * Builds the file in memory in the order a reader meets it: header, key and value, tensor
 * description, padding, data. `put` writes as many bytes as its argument's type has, hence the
 * casts.
 */
#include "support/GgufFiles.h"

namespace GgufFiles {

QByteArray oneTensor(uint32_t valueType, const QByteArray& key, uint64_t elements) {
    QByteArray bytes("GGUF");
    const auto put = [&bytes](auto value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const auto putString = [&](const QByteArray& text) {
        put(uint64_t(text.size()));
        bytes.append(text);
    };
    put(uint32_t(3));
    put(uint64_t(1)); // tensors
    put(uint64_t(1)); // key-value pairs
    putString(key);
    put(valueType);
    if (valueType == 12) {
        put(double(32));
    } else {
        put(uint32_t(32));
    }
    putString("weights");
    put(uint32_t(1)); // dimensions
    put(elements);
    put(uint32_t(0)); // GGML_TYPE_F32
    put(uint64_t(0)); // offset
    // Pads with zeros to a multiple of 32, the value stored under the key: 100 bytes gain 28, 96
    // gain none.
    bytes.append(QByteArray((32 - bytes.size() % 32) % 32, '\0'));
    for (const float value : {1.0f, 2.0f, 3.0f, 4.0f}) {
        put(value);
    }
    return bytes;
}

} // namespace GgufFiles
