// A WAV file as the speech-detection engine reads it.

#include "Speech/vad/WavFile.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    (void)read_wav(file);
    return 0;
}
