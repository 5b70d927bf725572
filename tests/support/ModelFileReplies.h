#pragma once

// Download replies that are real model files of a model's format, so that a download passes the
// model manager's check of the file: a generated whisper.cpp model for a speech model, the tiny
// stories model for a language model (GGUF), the speech detector's own file (ONNX).

#include "Models/Model.h"
#include "support/FixtureHttpServer.h"

#include <QByteArray>
#include <cstdint>

// The whole file. Speech models of another `variant` have other weights (the same size), so that
// a test can tell two downloads apart; the other formats have one file.
QByteArray modelFileBody(const Model& model, uint32_t variant = 1);

// The file as a reply of the server, announcing its length.
FixtureHttpServer::Reply modelFileReply(const Model& model, uint32_t variant = 1);
