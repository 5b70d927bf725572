/*
 * Walks a model file's top-level protobuf fields and refuses it when a field is cut off or a
 * required one is missing. The path version opens the file and hands it to the device version,
 * which makes a MessageReader; its readVarint and skip lower the count of bytes left, and the walk
 * ends when that reaches zero.
 */
#include "Models/OnnxModelFile.h"

#include <QFile>
#include <cstdint>
#include <optional>
#include <set>

namespace {

// Fields of the model message (onnx.proto's ModelProto).
constexpr uint64_t irVersionField = 1;
constexpr uint64_t graphField = 7;
constexpr uint64_t operatorSetField = 8;

enum WireType : uint64_t { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };

class MessageReader {
public:
    explicit MessageReader(QIODevice& device) : device_(device), left_(device.size() - device.pos()) {}

    qint64 left() const { return left_; }

    // Each byte gives seven bits, lowest first, and a set top bit means more follow: 0xac 0x02
    // gives 44 + (2 << 7) = 300. A tenth byte that still asks for more, or the end of the data,
    // gives nullopt.
    std::optional<uint64_t> readVarint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            char byte = 0;
            if (left_ < 1 || !device_.getChar(&byte)) {
                return std::nullopt;
            }
            --left_;
            value |= uint64_t(uint8_t(byte) & 0x7f) << shift;
            if ((uint8_t(byte) & 0x80) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }

    // The length is compared unsigned, before the cast, since one above the qint64 range would
    // turn negative; the comparison is also needed because a QFile can seek past its end.
    bool skip(uint64_t bytes) {
        if (bytes > uint64_t(left_) || !device_.seek(device_.pos() + qint64(bytes))) {
            return false;
        }
        left_ -= qint64(bytes);
        return true;
    }

private:
    QIODevice& device_;
    qint64 left_;
};

} // namespace

Result<void, QString> checkOnnxModelFile(QIODevice& device) {
    MessageReader reader(device);
    std::set<uint64_t> seen;
    while (reader.left() > 0) {
        const auto key = reader.readVarint();
        if (!key || (*key >> 3) == 0) {
            return fail(QStringLiteral("the file ends in a field's key, or the key is not one"));
        }
        // A key of 0x3a is field 7, the graph, with wire type 2.
        const uint64_t field = *key >> 3;
        bool whole = false;
        switch (*key & 7) {
        case varint:
            whole = reader.readVarint().has_value();
            break;
        case fixed64:
            whole = reader.skip(8);
            break;
        case lengthDelimited:
            if (const auto length = reader.readVarint()) {
                whole = reader.skip(*length);
            }
            break;
        case fixed32:
            whole = reader.skip(4);
            break;
        default:
            return fail(QStringLiteral("field %1 has a wire type of %2").arg(field).arg(*key & 7));
        }
        if (!whole) {
            return fail(QStringLiteral("the file ends in field %1").arg(field));
        }
        // A set, since operator set imports may repeat.
        seen.insert(field);
    }
    for (const auto& [field, name] : {std::pair{irVersionField, "IR version"}, std::pair{graphField, "graph"},
                                      std::pair{operatorSetField, "operator set import"}}) {
        if (!seen.contains(field)) {
            return fail(QStringLiteral("no %1").arg(QLatin1String(name)));
        }
    }
    return {};
}

Result<void, QString> checkOnnxModelFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("it cannot be read: ") + file.errorString());
    }
    return checkOnnxModelFile(file);
}
