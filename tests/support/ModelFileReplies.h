#pragma once

// Download replies that start as a real file of a model's format does, so that a download
// passes the model manager's check of the file's signature.

#include "Models/Model.h"
#include "support/FixtureHttpServer.h"

#include <QByteArray>

// The first bytes of a file of the model's format.
QByteArray modelFileSignature(const Model& model);

// A body of `bytes` that starts like a real file of the model's format.
QByteArray modelFileBody(const Model& model, qint64 bytes);

FixtureHttpServer::Reply modelFileReply(const Model& model, qint64 bytes);
