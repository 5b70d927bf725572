#pragma once

// The check of a downloaded model file before it replaces anything: a server that answers with
// something else (a captive portal's web page, an error text), or a download cut off halfway,
// must not leave it behind under a model's name. First the format's signature: whisper.cpp files
// start with the ggml magic, GGUF files with "GGUF", ONNX files with the protobuf field of their
// IR version; then the structure check of the format (WhisperModelFile, GgufModelFile,
// OnnxModelFile), the same the loader relies on. CoreML model folders come through their
// engine's own downloader and are not looked at here.

#include "Foundation/Result.h"
#include "Models/Model.h"

#include <QString>

// The error, for the user, says what the file should have been or what is wrong with it.
Result<void, QString> checkModelFileFormat(const Model& model, const QString& path);
