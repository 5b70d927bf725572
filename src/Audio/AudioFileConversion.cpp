/*
 * Decodes an audio file into samples for transcription, and separately tests whether a path can be
 * opened as audio at all. Both go through AudioFileReader::open and pass its refusal on as text,
 * which can then be wrapped into a message naming the file. Nothing is kept between calls.
 */
#include "Audio/AudioFileConversion.h"

#include "Audio/AudioFileReader.h"
#include "Audio/ConversionQuality.h"
#include "Audio/SampleConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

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
    // Only a size hint: 441,000 frames at 44,100 Hz reserve 160,000 samples plus 16 spare, and the
    // vector still grows if more come.
    samples.reserve(size_t(double(expectedFrames) * 16000.0 / reader.format().sampleRate) + 16);
    std::vector<float> frames;
    for (;;) {
        const auto read = reader.read(frames, ConversionQuality::fileChunkFrames);
        if (!read) {
            return fail(read.error());
        }
        // Zero frames mark the end of the file, not an error.
        if (read.value() == 0) {
            break;
        }
        converter->convertInterleaved(frames.data(), read.value(), samples);
    }
    // Must follow the last chunk, to append what the converter still holds back.
    converter->flush(samples);
    return samples;
}

Result<void, QString> checkAudioFile(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    struct stat status {};
    // The canonical path is empty when the file or a link's target is missing.
    if (resolved.isEmpty() || ::stat(QFile::encodeName(resolved).constData(), &status) != 0) {
        return fail(QStringLiteral("The file does not exist."));
    }
    if (S_ISDIR(status.st_mode)) {
        return fail(QStringLiteral("It is a folder, not a file."));
    }
    // Checked before opening, because opening a pipe can block.
    if (!S_ISREG(status.st_mode)) {
        return fail(QStringLiteral("It is not a regular file."));
    }
    if (auto opened = AudioFileReader::open(resolved); !opened) {
        return fail(opened.error());
    }
    return {};
}

QString refusedAudioFileText(const QString& path, const QString& reason) {
    // Both values go into one arg() call, so a "%2" inside the path is not replaced by the reason.
    return QStringLiteral("%1 was not transcribed. %2").arg(QDir::toNativeSeparators(path), reason);
}
