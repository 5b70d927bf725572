// An answer of the speech services (the pre-recorded request, the transcription upload and a
// streaming result), decoded as the clients do, with its segments then written as a recording's
// metadata.

#include "History/MetadataJsonFormat.h"
#include "History/RecordingMetadata.h"
#include "Speech/DeepgramResponse.h"
#include "Speech/OpenAITranscription.h"
#include "Speech/StreamingResult.h"

namespace {
void write(const std::vector<RecordingSegment>& segments) {
    RecordingMetadata metadata;
    metadata.segments = segments;
    (void)formatMetadataJson(metadata.toJson());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto decoded = decodeDeepgramResponse(body); decoded.ok()) {
        write(transcriptOf(decoded.value()).segments);
    }
    write(decodeTranscriptionAnswer(body).segments);
    if (const auto result = decodeStreamingResult(body, 1)) {
        write(result->segments);
    }
    return 0;
}
