// A whisper.cpp model file: checked as before every load, and, when the check accepts it, loaded
// by whisper.cpp and run over a moment of audio. An abort or crash in whisper.cpp is a file the
// check should have refused.

#include "Models/WhisperModelFile.h"

#include <QBuffer>
#include <vector>
#include <whisper.h>

namespace {
void quiet(ggml_log_level, const char*, void*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (!checkWhisperModelFile(device).ok()) {
        return 0;
    }
    whisper_log_set(quiet, nullptr);
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_context* context =
        whisper_init_from_buffer_with_params(bytes.data(), size_t(bytes.size()), params);
    if (context == nullptr) {
        return 0;
    }
    whisper_full_params run = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    run.n_threads = 1;
    run.print_progress = false;
    run.initial_prompt = "the quick brown fox and a";
    const std::vector<float> samples(1600, 0.01f);
    (void)whisper_full(context, run, samples.data(), int(samples.size()));
    whisper_free(context);
    return 0;
}
