#pragma once

// What transcribes for the streaming transcriber: samples and decoding options in, an optional
// result out. The progress callback is called during decoding; it answers false to stop the
// decode early, or nothing to let it go on. Runs synchronously on the caller's thread.

#include "Foundation/Result.h"
#include "Speech/ax/AxTypes.h"

#include <functional>
#include <optional>

class AxTranscribing {
public:
    using ProgressCallback = std::function<std::optional<bool>(const AxProgress&)>;

    virtual ~AxTranscribing() = default;
    virtual Result<std::optional<AxResult>, AxError> transcribe(const std::vector<float>& samples,
                                                                const AxDecodingOptions& options,
                                                                ProgressCallback progress) = 0;
};
