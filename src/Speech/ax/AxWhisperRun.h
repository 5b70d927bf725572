#pragma once

// One transcription with whisper.cpp under the engine's decoding options.
//
// What whisper.cpp honours as given: task, language, temperature and its increment, word
// timestamps (from token timestamps), prompt tokens, suppress blank, timestamps off, maximum
// initial timestamp, the log-probability and no-speech thresholds, and the first clip time
// (the decode offset). What it cannot, and what is done instead:
// - prefix tokens (a forced start of the output): whisper.cpp forces nothing; they are appended
//   to the prompt tokens, so the decoder is conditioned on the anchor words;
// - compression-ratio threshold: whisper.cpp falls back on token entropy instead; the threshold
//   is passed as its entropy threshold (both default to 2.4);
// - temperature fall-back count: whisper.cpp falls back until the temperature passes 1.0; with a
//   count of 0 the increment is set to 0 (no fall-back);
// - top-K, prefill prompt and cache, first-token log-probability threshold, skip special tokens:
//   no counterpart; special tokens are never part of the text;
// - suppressed tokens: applied by a logits filter that sets their logits to minus infinity;
// - sample length: the decoder's own limit per window stays;
// - progress: reported from the logits filter at every decoding step (text and tokens of the
//   window so far, average log-probability); an answer of false aborts whisper.cpp, and the
//   result holds the windows finished before. Fall-backs are not counted by whisper.cpp: the
//   reports say 0.
//
// The thread count follows the model's size (`modelFileBytes`) and the machine's load
// (Core/ComputeThreads.h).

#include "Foundation/Result.h"
#include "Speech/ax/AxTranscribing.h"

struct whisper_context;

Result<std::optional<AxResult>, AxError>
runWhisper(whisper_context* context, const std::vector<float>& samples, const AxDecodingOptions& options,
           const AxTranscribing::ProgressCallback& progress, qint64 modelFileBytes);
