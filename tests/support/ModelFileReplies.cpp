/*
 * Picks the bytes for a model by its type, either read from a file on disk or generated, and wraps
 * them in a 200 reply. Generated models are kept for the life of the process, one for each
 * variant.
 */
#include "support/ModelFileReplies.h"

#include "support/WhisperModelFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <mutex>

namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray whisperModel(uint32_t variant) {
    static std::mutex mutex;
    static std::map<uint32_t, QByteArray> written;
    // Held while the model is written too, so a second thread asking for the same variant waits
    // and does not generate it again.
    const std::lock_guard lock(mutex);
    QByteArray& bytes = written[variant];
    // Empty means not generated yet or failed last time, so a failure is retried on the next call.
    if (bytes.isEmpty()) {
        QTemporaryDir folder;
        WhisperModelShape shape;
        shape.seed = variant;
        const QString path = folder.filePath(QStringLiteral("model.bin"));
        if (WhisperModelFixture::write(path, shape)) {
            bytes = contentsOf(path);
        }
    }
    return bytes;
}

} // namespace

QByteArray modelFileBody(const Model& model, uint32_t variant) {
    switch (model.type) {
    case ModelType::vad:
        return contentsOf(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL));
    case ModelType::language:
        return contentsOf(QStringLiteral(PARLAVINETTO_STORIES_MODEL));
    case ModelType::voice:
        break;
    }
    return whisperModel(variant);
}

FixtureHttpServer::Reply modelFileReply(const Model& model, uint32_t variant) {
    return FixtureHttpServer::Reply::text(200, modelFileBody(model, variant), "application/octet-stream");
}
