/*
 * Checks the structure of a GGUF model file without reading its tensor data. One Reader walks the
 * header, the metadata and the tensor table strictly in file order; each step must consume exactly
 * its own bytes, or the next would start at the wrong place. The position after the table and the
 * alignment found in the metadata then give the start of the data, from which each tensor's extent
 * is measured against the file size. The first failure ends the check with its reason.
 */
#include "Models/GgufModelFile.h"

#include <QFile>
#include <array>
#include <cstring>
#include <ggml.h>
#include <optional>

namespace {

// Only the types that need their own handling are named; the rest are known by their size alone.
// valueTypeCount is one past the last valid number.
enum ValueType : uint32_t { uint32Type = 4, stringType = 8, arrayType = 9, valueTypeCount = 13 };

// Bytes of a value of the fixed-size types, by GGUF type number; 0 for strings and arrays.
constexpr uint64_t fixedSizes[valueTypeCount] = {1, 1, 2, 2, 4, 4, 4, 1, 0, 0, 8, 8, 8};
constexpr uint32_t firstSupportedVersion = 2;
constexpr uint32_t lastSupportedVersion = 3;
constexpr uint32_t defaultAlignment = 32;
constexpr uint64_t longestTensorName = 63; // ggml's names end within 64 bytes
constexpr uint32_t largestDimensionCount = 4;

// Moves forward through the file and counts the bytes left, so that a length stated by the file
// can be compared with what remains before it is used. After a failed call the position means
// nothing, and the callers refuse the file.
class Reader {
public:
    explicit Reader(QFile& file) : file_(file), left_(file.size()) {}

    uint64_t position() const { return uint64_t(file_.size() - left_); }

    // The bytes are copied straight into T, so T must be trivially copyable, and numbers are taken
    // in the machine's byte order.
    template <typename T> std::optional<T> read() {
        T value{};
        if (left_ < qint64(sizeof value) ||
            file_.read(reinterpret_cast<char*>(&value), sizeof value) != qint64(sizeof value)) {
            return std::nullopt;
        }
        left_ -= qint64(sizeof value);
        return value;
    }
    bool skip(uint64_t bytes) {
        // The comparison has to come first: it keeps the cast to qint64 in range, and seek alone
        // would accept a position past the end of the file.
        if (bytes > uint64_t(left_) || !file_.seek(file_.pos() + qint64(bytes))) {
            return false;
        }
        left_ -= qint64(bytes);
        return true;
    }
    std::optional<QByteArray> readString() {
        const auto length = read<uint64_t>();
        // A string is a 64-bit length followed by that many bytes. A damaged length is refused
        // here, before memory is requested for it.
        if (!length || *length > uint64_t(left_)) {
            return std::nullopt;
        }
        QByteArray text = file_.read(qint64(*length));
        if (text.size() != qint64(*length)) {
            return std::nullopt;
        }
        left_ -= text.size();
        return text;
    }
    bool skipString() {
        const auto length = read<uint64_t>();
        return length && skip(*length);
    }

private:
    QFile& file_;
    qint64 left_;
};

// Steps over one value without interpreting it. False means either an unknown type or the end of
// the file, which is why the message in readMetadata names both.
bool skipValue(Reader& reader, uint32_t type) {
    if (type >= valueTypeCount) {
        return false;
    }
    if (type == stringType) {
        return reader.skipString();
    }
    if (type != arrayType) {
        return reader.skip(fixedSizes[type]);
    }
    const auto elementType = reader.read<uint32_t>();
    const auto count = reader.read<uint64_t>();
    if (!elementType || !count || *elementType >= valueTypeCount || *elementType == arrayType) {
        return false;
    }
    if (*elementType == stringType) {
        // Strings differ in length and must be passed one by one. Each takes at least the 8 bytes
        // of its length, so an exaggerated count ends at the end of the file.
        for (uint64_t i = 0; i < *count; ++i) {
            if (!reader.skipString()) {
                return false;
            }
        }
        return true;
    }
    // Strings and arrays are dealt with above, so size is at least 1 and can divide. The test
    // keeps the product from wrapping: 2^61 elements of 8 bytes would come out as 0 and skip
    // nothing.
    const uint64_t size = fixedSizes[*elementType];
    return *count <= UINT64_MAX / size && reader.skip(*count * size);
}

// The alignment of the tensor data, or the reason the metadata is refused.
Result<uint32_t, QString> readMetadata(Reader& reader, uint64_t pairs) {
    uint32_t alignment = defaultAlignment;
    for (uint64_t i = 0; i < pairs; ++i) {
        const auto key = reader.readString();
        const auto type = reader.read<uint32_t>();
        if (!key || !type) {
            return fail(QStringLiteral("the file ends in its metadata"));
        }
        if (key->isEmpty()) {
            return fail(QStringLiteral("its metadata holds a key without a name"));
        }
        // The only value that is used; if the key occurs twice, the later one counts.
        if (*key == "general.alignment") {
            const auto value = *type == uint32Type ? reader.read<uint32_t>() : std::nullopt;
            // A power of 2 has a single bit set: 32 & 31 is 0, while 48 & 47 is 32 and is refused.
            // Zero would pass that test and later be a divisor, so it is excluded separately.
            if (!value || *value == 0 || (*value & (*value - 1)) != 0) {
                return fail(QStringLiteral("its alignment is not a 32-bit power of 2"));
            }
            alignment = *value;
        } else if (!skipValue(reader, *type)) {
            return fail(QStringLiteral("the file ends in its metadata, or a value has no known type"));
        }
    }
    return alignment;
}

struct Tensor {
    QString name;
    uint64_t offset = 0;
    uint64_t bytes = 0;
};

Result<Tensor, QString> readTensorInfo(Reader& reader) {
    const auto name = reader.readString();
    const auto dimensions = reader.read<uint32_t>();
    if (!name || !dimensions) {
        return fail(QStringLiteral("the file ends in its tensor table"));
    }
    if (name->isEmpty() || uint64_t(name->size()) > longestTensorName ||
        *dimensions > largestDimensionCount) {
        return fail(QStringLiteral("a tensor's name or number of dimensions is not one ggml takes"));
    }
    // Dimensions that the file does not give count as 1, so shape[0] is a usable row length even
    // for a tensor with no dimensions.
    std::array<int64_t, largestDimensionCount> shape = {1, 1, 1, 1};
    uint64_t elements = 1;
    for (uint32_t d = 0; d < *dimensions; ++d) {
        const auto size = reader.read<int64_t>();
        if (!size) {
            return fail(QStringLiteral("the file ends in its tensor table"));
        }
        // Keeps elements between 1 and INT64_MAX, so the product cannot overflow and the divisions
        // by elements and shape[0] are defined.
        if (*size <= 0 || uint64_t(*size) > uint64_t(INT64_MAX) / elements) {
            return fail(QStringLiteral("the tensor \"%1\" has a size of %2")
                            .arg(QString::fromUtf8(*name))
                            .arg(*size));
        }
        shape[d] = *size;
        elements *= uint64_t(*size);
    }
    const auto type = reader.read<uint32_t>();
    const auto offset = reader.read<uint64_t>();
    if (!type || !offset) {
        return fail(QStringLiteral("the file ends in its tensor table"));
    }
    const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromUtf8(*name));
    // The order matters: the type must be in range before ggml looks it up, and its block size
    // positive before it divides. A row must fill whole blocks: with blocks of 32, a row of 96
    // passes and one of 100 is refused.
    if (*type >= GGML_TYPE_COUNT || ggml_blck_size(ggml_type(*type)) <= 0 ||
        shape[0] % ggml_blck_size(ggml_type(*type)) != 0) {
        return fail(QStringLiteral("the tensor %1 of type %2").arg(quoted).arg(*type));
    }
    // A row's bytes times the rows, as ggml counts them.
    const uint64_t rowBytes = ggml_row_size(ggml_type(*type), shape[0]);
    // The division is exact because shape[0] is a factor of elements: 4096 x 32000 gives 32000
    // rows, which at 4 bytes an element are 16384 bytes each.
    const uint64_t rows = elements / uint64_t(shape[0]);
    if (rowBytes != 0 && rows > UINT64_MAX / rowBytes) {
        return fail(QStringLiteral("the tensor %1 is too large").arg(quoted));
    }
    return Tensor{QString::fromUtf8(*name), *offset, rowBytes * rows};
}

} // namespace

Result<void, QString> checkGgufModelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("it cannot be read: ") + file.errorString());
    }
    Reader reader(file);
    const auto magic = reader.read<std::array<char, 4>>();
    const auto version = reader.read<uint32_t>();
    const auto tensorCount = reader.read<uint64_t>();
    const auto pairs = reader.read<uint64_t>();
    // The header takes 24 bytes (4 + 4 + 8 + 8), so a shorter file of any kind fails here, before
    // its magic is compared.
    if (!magic || !version || !tensorCount || !pairs) {
        return fail(QStringLiteral("the file ends in its header"));
    }
    if (std::memcmp(magic->data(), "GGUF", magic->size()) != 0) {
        return fail(QStringLiteral("not a GGUF file"));
    }
    if (*version < firstSupportedVersion || *version > lastSupportedVersion) {
        return fail(QStringLiteral("GGUF version %1").arg(*version));
    }
    const auto alignment = readMetadata(reader, *pairs);
    if (!alignment) {
        return fail(alignment.error());
    }
    if (*tensorCount == 0) {
        return fail(QStringLiteral("it holds no tensors"));
    }
    // No space is reserved from tensorCount, a number the file merely states; one that is too high
    // runs into the end of the file in readTensorInfo.
    std::vector<Tensor> tensors;
    for (uint64_t i = 0; i < *tensorCount; ++i) {
        auto tensor = readTensorInfo(reader);
        if (!tensor) {
            return fail(tensor.error());
        }
        tensors.push_back(std::move(tensor).value());
    }
    // The data start at the next multiple of the alignment; every tensor's data must lie inside
    // the file, the test llama.cpp's loader makes.
    const uint64_t dataStart =
        (reader.position() + alignment.value() - 1) / alignment.value() * alignment.value();
    // With an alignment of 32, a table ending at byte 1000 puts dataStart at 1024, and one ending
    // at 1024 leaves it there.
    const auto fileSize = uint64_t(file.size());
    for (const Tensor& tensor : tensors) {
        // Offset and size come from the file, so either sum may wrap around; a result below its
        // first term reveals that. With dataStart 1024, an offset of 4096 and 2048 bytes, the file
        // must hold at least 7168 bytes.
        const uint64_t start = dataStart + tensor.offset;
        if (start < dataStart || start + tensor.bytes < start || start + tensor.bytes > fileSize) {
            return fail(QStringLiteral("the file ends in the tensor \"%1\"").arg(tensor.name));
        }
    }
    return {};
}
