#include "support/ModelFileReplies.h"

QByteArray modelFileSignature(const Model& model) {
    switch (model.type) {
    case ModelType::vad:
        return QByteArray("\x08\x08\x12", 3);
    case ModelType::language:
        return "GGUF";
    case ModelType::voice:
        break;
    }
    return "lmgg";
}

QByteArray modelFileBody(const Model& model, qint64 bytes) {
    return FixtureHttpServer::generatedBody(bytes, modelFileSignature(model));
}

FixtureHttpServer::Reply modelFileReply(const Model& model, qint64 bytes) {
    return FixtureHttpServer::Reply::generated(bytes, modelFileSignature(model));
}
