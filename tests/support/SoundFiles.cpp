/*
 * Writes one channel of float samples through libsndfile, which converts them to the requested
 * format.
 */
#include "support/SoundFiles.h"

#include <QFile>
#include <sndfile.h>

namespace SoundFiles {

bool write(const QString& path, const std::vector<float>& samples, int sampleRate, int format) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    const auto written = sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    // Closing comes first in the condition so that it happens even after a short write.
    return sf_close(file) == 0 && written == sf_count_t(samples.size());
}

} // namespace SoundFiles
