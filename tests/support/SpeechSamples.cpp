/*
 * Makes 16 kHz mono float audio, either computed or spoken by external programs. Speech goes
 * through two files in a temporary folder: espeak-ng writes a WAV, sox turns it into raw 16-bit
 * samples, and these are scaled to floats. A step that fails ends in an empty vector.
 */
#include "support/SpeechSamples.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that is missing, crashes, returns non-zero or outlasts 60 seconds counts as
    // failed.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

namespace SpeechSamples {

std::vector<float> spoken(const QString& text) {
    QTemporaryDir folder;
    const QString spokenFile = folder.filePath(QStringLiteral("spoken.wav"));
    const QString rawFile = folder.filePath(QStringLiteral("spoken.raw"));
    if (!run(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "150", "-w", spokenFile, text}))
        return {};
    // Headerless 16-bit little-endian output keeps the reading here trivial.
    if (!run(QStringLiteral("sox"), {spokenFile, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer",
                                     "-t", "raw", "-L", rawFile}))
        return {};
    QFile raw(rawFile);
    if (!raw.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = raw.readAll();
    std::vector<float> samples(size_t(bytes.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        int16_t value;
        // Copied rather than cast, since the bytes need not be aligned for int16_t; the byte order
        // is sox's -L, that of a little-endian host.
        std::memcpy(&value, bytes.constData() + 2 * i, 2);
        // -32768 becomes -1.0 and 16384 becomes 0.5; the largest value, 32767, stays just below
        // 1.0.
        samples[i] = float(value) / 32768.0f;
    }
    return samples;
}

std::vector<float> silence(double seconds) {
    // The product is cut to whole samples: 0.25 seconds gives 4000.
    return std::vector<float>(size_t(seconds * 16000.0), 0.0f);
}

std::vector<float> tone(double seconds, double frequency, float amplitude) {
    std::vector<float> samples(size_t(seconds * 16000.0));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * float(std::sin(2.0 * M_PI * frequency * double(i) / 16000.0));
    return samples;
}

std::vector<float> padded(const std::vector<float>& samples, double before, double after) {
    std::vector<float> result = silence(before);
    result.insert(result.end(), samples.begin(), samples.end());
    const auto tail = silence(after);
    result.insert(result.end(), tail.begin(), tail.end());
    return result;
}

} // namespace SpeechSamples
