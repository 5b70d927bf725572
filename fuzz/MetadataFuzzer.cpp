// A recording's meta.json as the history reads it, then in the form it is written back.

#include "History/MetadataJsonFormat.h"
#include "History/RecordingMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    const RecordingMetadata metadata = RecordingMetadata::fromJson(json);
    (void)formatMetadataJson(metadata.toJson());
    return 0;
}
