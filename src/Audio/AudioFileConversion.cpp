#include "Audio/AudioFileConversion.h"

#include "Audio/AudioFileReader.h"
#include "Audio/ConversionQuality.h"
#include "Audio/SampleConverter.h"

#include <QFileInfo>
#include <algorithm>

Result<std::vector<float>, QString> recordingSamplesOfFile(const QString& path) {
    auto opened = AudioFileReader::open(path);
    if (!opened) {
        return fail(opened.error());
    }
    AudioFileReader& reader = *opened.value();
    auto converter = SampleConverter::make(reader.format());
    if (!converter) {
        return fail(QStringLiteral("The file's audio cannot be converted for transcription."));
    }
    // A header may announce far more than the file holds: no more room is set aside than one
    // frame per byte of the file.
    const auto expectedFrames =
        std::min<uint64_t>(reader.announcedFrames(), uint64_t(QFileInfo(path).size()));
    std::vector<float> samples;
    samples.reserve(size_t(double(expectedFrames) * 16000.0 / reader.format().sampleRate) + 16);
    std::vector<float> frames;
    for (;;) {
        const auto read = reader.read(frames, ConversionQuality::fileChunkFrames);
        if (!read) {
            return fail(read.error());
        }
        if (read.value() == 0) {
            break;
        }
        converter->convertInterleaved(frames.data(), read.value(), samples);
    }
    converter->flush(samples);
    return samples;
}
