/*
 * Loads one whisper.cpp model and runs each sample buffer through whisper_full on that same
 * context; a failed load leaves the context null, so ok() must hold before transcribe() is called.
 */
#include "DirectWhisper.h"

#include "Core/ComputeThreads.h"

#include <QFileInfo>
#include <whisper.h>

DirectWhisper::DirectWhisper(const QString& path)
    : context_(
          whisper_init_from_file_with_params(path.toUtf8().constData(), whisper_context_default_params())),
      modelFileBytes_(QFileInfo(path).size()) {}

DirectWhisper::~DirectWhisper() {
    if (context_ != nullptr) {
        whisper_free(context_);
    }
}

bool DirectWhisper::transcribe(const std::vector<float>& samples) {
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // The thread count depends on the model file's size, read once at construction.
    params.n_threads = ComputeThreads::forModel(modelFileBytes_, ComputeThreads::transcriptionBytesPerThread);
    params.initial_prompt = "";
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.translate = false;
    params.language = "en";
    params.offset_ms = 0;
    params.token_timestamps = false;
    params.no_context = false;
    params.single_segment = false;
    whisper_reset_timings(context_);
    // Zero means success; the recognised segments stay in the context, and the caller learns only
    // whether the run succeeded.
    return whisper_full(context_, params, samples.data(), int(samples.size())) == 0;
}
