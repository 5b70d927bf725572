// 60 s of 48 kHz stereo 16-bit audio to 16 kHz mono: the recorder's conversion (file read, the
// capture path buffer by buffer, output.wav written) against the sox command doing the same
// conversion between the same files. Counter "ratio" is our time over sox's, both measured in
// this run; below 1 means faster than sox.

#include "Audio/SampleConverter.h"
#include "Core/WavEncoding.h"

#include <QDir>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <sndfile.h>

namespace {

QString inputFile() {
    static const QString path = [] {
        const QString file = QDir::temp().filePath(QStringLiteral("parlavinetto-bench-60s-48k-stereo.wav"));
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(file.toUtf8().constData(), SFM_WRITE, &info);
        std::vector<float> frames(48000 * 2);
        for (int second = 0; second < 60; ++second) {
            for (int i = 0; i < 48000; ++i) {
                const double t = double(second * 48000 + i) / 48000.0;
                frames[size_t(2 * i)] = float(0.3 * std::sin(2 * M_PI * 440 * t));
                frames[size_t(2 * i + 1)] = float(0.3 * std::sin(2 * M_PI * 660 * t));
            }
            sf_writef_float(out, frames.data(), 48000);
        }
        sf_close(out);
        return file;
    }();
    return path;
}

double ourConversionSeconds(const QString& input, const QString& output) {
    const auto start = std::chrono::steady_clock::now();
    SF_INFO info{};
    SNDFILE* file = sf_open(input.toUtf8().constData(), SFM_READ, &info);
    std::vector<int16_t> frames(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(file, frames.data(), info.frames);
    sf_close(file);
    const AudioStreamFormat format{AudioSampleType::int16, double(info.samplerate), uint32_t(info.channels)};
    auto converter = SampleConverter::make(format);
    std::vector<float> samples;
    samples.reserve(size_t(info.frames / 3 + 16));
    constexpr size_t chunkFrames = 4800;
    for (size_t offset = 0; offset < size_t(info.frames); offset += chunkFrames) {
        const size_t count = std::min(chunkFrames, size_t(info.frames) - offset);
        auto buffer =
            bufferFromChunk(AudioChunk{format, frames.data() + offset * 2, count * format.bytesPerFrame()});
        auto converted = converter->convert(*buffer);
        const float* data = converted->floatChannel(0);
        samples.insert(samples.end(), data, data + converted->frameLength());
    }
    (void)writeWAVFile(samples, output);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double soxSeconds(const QString& input, const QString& output) {
    const auto start = std::chrono::steady_clock::now();
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {input, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
               QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), output});
    sox.waitForFinished(60000);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void convert60sStereo48kToMono16k(benchmark::State& state) {
    const QString input = inputFile();
    const QString ours = QDir::temp().filePath(QStringLiteral("parlavinetto-bench-ours.wav"));
    const QString theirs = QDir::temp().filePath(QStringLiteral("parlavinetto-bench-sox.wav"));
    double oursTotal = 0;
    double soxTotal = 0;
    for (auto _ : state) {
        const double mine = ourConversionSeconds(input, ours);
        soxTotal += soxSeconds(input, theirs);
        oursTotal += mine;
        state.SetIterationTime(mine);
    }
    state.counters["ours_ms"] = benchmark::Counter(oursTotal * 1000 / double(state.iterations()));
    state.counters["sox_ms"] = benchmark::Counter(soxTotal * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(soxTotal > 0 ? oursTotal / soxTotal : 0);
    QFile::remove(ours);
    QFile::remove(theirs);
}
BENCHMARK(convert60sStereo48kToMono16k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
