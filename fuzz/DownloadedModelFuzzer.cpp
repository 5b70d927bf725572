// A downloaded language-model or speech-detector file, through the checks that decide whether it
// may take a model's place: the GGUF check (ggml's own reader and the bounds of every tensor) and
// the ONNX check (a walk of the protobuf fields).

#include "FuzzFiles.h"
#include "Models/GgufModelFile.h"
#include "Models/OnnxModelFile.h"

#include <QBuffer>
#include <ggml.h>

namespace {
void quiet(ggml_log_level, const char*, void*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ggml_log_set(quiet, nullptr);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    (void)checkOnnxModelFile(device);
    (void)checkGgufModelFile(scratchFile(QStringLiteral("model.gguf"), data, size));
    return 0;
}
