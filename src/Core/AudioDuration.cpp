/*
 * Derives the length from the frame count and sample rate that libsndfile reports on opening,
 * without reading samples itself.
 */
#include "Core/AudioDuration.h"

#include <QFile>
#include <memory>
#include <sndfile.h>

namespace {
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
} // namespace

std::int64_t audioDurationMilliseconds(const QString& path) {
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SndfileCloser> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    // The rate check also guards the divisions below; SF_COUNT_MAX stands for an unknown length.
    if (!file || info.samplerate <= 0 || info.frames < 0 || info.frames == SF_COUNT_MAX) {
        return 0;
    }
    const std::int64_t frames = info.frames;
    // Whole seconds and the remainder are scaled apart so that a large frame count does not
    // overflow. 100,000 frames at 44,100 Hz give 2 * 1000 + 11,800 * 1000 / 44,100 = 2267.
    return frames / info.samplerate * 1000 + frames % info.samplerate * 1000 / info.samplerate;
}
