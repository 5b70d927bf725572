// An audio file handed over for transcription, read and converted as the recorder does, and read
// into one buffer, cut and faded as the audio-file helpers do.

#include "Audio/AudioFileConversion.h"
#include "Audio/AudioFileHelpers.h"
#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = scratchFile(QStringLiteral("audio"), data, size);
    (void)recordingSamplesOfFile(path);
    if (const PcmBufferPtr buffer = readIntoBuffer(path)) {
        if (const PcmBufferPtr cut = extractSegment(*buffer, 0.01, 0.5)) {
            (void)fade(cut, 0.1, 0.1);
        }
    }
    return 0;
}
