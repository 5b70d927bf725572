#pragma once

// The format signature of a model file, checked before a downloaded file replaces anything: a
// server that answers with something else (a captive portal's web page, an error text) must not
// leave it behind under a model's name. whisper.cpp files start with the ggml magic, GGUF files
// with "GGUF", ONNX files with the protobuf field of their IR version. CoreML model folders come
// through their engine's own downloader and are not looked at here.

#include "Core/Result.h"
#include "Models/Model.h"

#include <QString>

// The error says what the file should have been.
Result<void, QString> checkModelFileFormat(const Model& model, const QString& path);
