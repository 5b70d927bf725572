#pragma once

// Reads an audio file of any format libsndfile knows, chunk by chunk, within AudioFileLimits:
// the header's sample rate and channel count must lie in their ranges, the file may last no
// longer than the limit, and memory grows with what is decoded, never with what a header
// announces. Frames come as interleaved 32-bit floats; a sample that is not a finite number
// reads as 0. Error texts are written for the user. One reader per file, on one thread.

#include "Audio/AudioFileLimits.h"
#include "Foundation/Result.h"
#include "Platform/AudioBackend.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct sf_private_tag;

class AudioFileReader {
public:
    static Result<std::unique_ptr<AudioFileReader>, QString> open(const QString& path);

    // 32-bit float, the file's rate and channel count.
    const AudioStreamFormat& format() const { return format_; }
    // The frames the header announces, at most the duration limit's worth: a first estimate only.
    uint64_t announcedFrames() const { return announcedFrames_; }
    // The most frames a file may hold at this rate.
    uint64_t maximumFrames() const;

    // Reads the next frames, at most `frameCount`, into `frames` (resized to what was read); 0
    // at the end of the file. Fails when the file cannot be decoded, or holds more than the
    // duration limit.
    Result<size_t, QString> read(std::vector<float>& frames, size_t frameCount);

private:
    struct Closer {
        void operator()(sf_private_tag* file) const;
    };
    using File = std::unique_ptr<sf_private_tag, Closer>;

    AudioFileReader(File file, const AudioStreamFormat& format, uint64_t announcedFrames);

    File file_;
    AudioStreamFormat format_;
    uint64_t announcedFrames_;
    uint64_t framesRead_ = 0;
};
