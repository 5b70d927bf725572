/*
 * Checks that a downloaded file is of the kind its model needs. The model's type selects a format,
 * the first bytes are compared with that format's signature, and only then is the structure read
 * by the matching checker. The two stages give different messages: a wrong signature suggests
 * another kind of file, a bad structure a broken download.
 */
#include "Models/ModelFileFormat.h"

#include "Models/GgufModelFile.h"
#include "Models/OnnxModelFile.h"
#include "Models/WhisperModelFile.h"

#include <QByteArray>
#include <QFile>

namespace {

enum class FileFormat { ggml, gguf, onnx };

// Goes by the type alone; the file's name and extension play no part.
FileFormat expectedFormat(const Model& model) {
    switch (model.type) {
    case ModelType::vad:
        return FileFormat::onnx;
    case ModelType::language:
        return FileFormat::gguf;
    case ModelType::voice:
        break;
    }
    return FileFormat::ggml;
}

QString formatName(FileFormat format) {
    switch (format) {
    case FileFormat::ggml:
        return QStringLiteral("whisper.cpp (ggml)");
    case FileFormat::gguf:
        return QStringLiteral("GGUF");
    case FileFormat::onnx:
        return QStringLiteral("ONNX");
    }
    return {};
}

// Works on a head of any length: an empty or shorter file simply does not match. For ONNX the
// bytes 08 07 pass as version 7, while 08 00 fails.
bool hasSignature(FileFormat format, const QByteArray& head) {
    switch (format) {
    case FileFormat::ggml:
        // The magic 0x67676d6c, stored little-endian.
        return head.startsWith("lmgg");
    case FileFormat::gguf:
        return head.startsWith("GGUF");
    case FileFormat::onnx:
        // Field 1 of the model message (the IR version) as a one-byte varint.
        return head.size() >= 2 && head[0] == 0x08 && head[1] > 0;
    }
    return false;
}

Result<void, QString> checkStructure(FileFormat format, const QString& path) {
    switch (format) {
    case FileFormat::ggml:
        return checkWhisperModelFile(path);
    case FileFormat::gguf:
        return checkGgufModelFile(path);
    case FileFormat::onnx:
        return checkOnnxModelFile(path);
    }
    return {};
}

} // namespace

Result<void, QString> checkModelFileFormat(const Model& model, const QString& path) {
    const FileFormat format = expectedFormat(model);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("The downloaded file could not be read: ") + file.errorString());
    }
    if (!hasSignature(format, file.read(4))) {
        return fail(QStringLiteral("The downloaded file is not a %1 model file. The server may have sent a "
                                   "web page instead; check your network connection and try again.")
                        .arg(formatName(format)));
    }
    // The structure checkers take the path and not this handle, so it is released first.
    file.close();
    if (const auto structure = checkStructure(format, path); !structure) {
        return fail(
            QStringLiteral("The downloaded file is incomplete or damaged (%1). Try the download again.")
                .arg(structure.error()));
    }
    return {};
}
