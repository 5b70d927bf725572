// A streamed chat reply cut into network chunks: the first byte chooses the service's style, each
// following byte below 32 ends a chunk.

#include "Modes/ChatStreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    ChatStreamReader reader(data[0] % 2 == 0 ? ChatStreamReader::Style::openAI
                                             : ChatStreamReader::Style::anthropic);
    QByteArray chunk;
    for (size_t i = 1; i < size; ++i) {
        chunk.append(char(data[i]));
        if (data[i] < 32) {
            (void)reader.feed(chunk);
            chunk.clear();
        }
    }
    (void)reader.feed(chunk);
    (void)reader.finish();
    return 0;
}
