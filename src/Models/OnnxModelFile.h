#pragma once

// A check of an ONNX model file before it takes a model's place: the file is walked as the
// protobuf message it is (field keys, lengths and values, without decoding the graph), and it
// must end exactly where its last field does and hold the IR version, the graph and an operator
// set import, as every model onnxruntime loads does. A download cut off halfway fails it: the
// graph, which holds the weights, is nearly the whole file.
//
// Synchronous, on the caller's thread; the device is read from its current position.

#include "Foundation/Result.h"

#include <QIODevice>
#include <QString>

// The error text names what is wrong, for the log.
Result<void, QString> checkOnnxModelFile(const QString& path);
Result<void, QString> checkOnnxModelFile(QIODevice& device);
