// The program's file conversion as a process of its own, for the benchmark against sox: reads an
// audio file chunk by chunk into recording samples and writes them as a recording's WAV file, as
// a file transcription does. Built with the benchmarks, never shipped.
//
//   parlavinetto_convert_audio INPUT OUTPUT

#include "Audio/AudioFileConversion.h"
#include "Core/WavEncoding.h"

#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    const auto samples = recordingSamplesOfFile(QString::fromLocal8Bit(argv[1]));
    if (!samples) {
        std::fprintf(stderr, "%s\n", qPrintable(samples.error()));
        return 1;
    }
    if (const auto written = writeWAVFile(samples.value(), QString::fromLocal8Bit(argv[2])); !written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error()));
        return 1;
    }
    return 0;
}
