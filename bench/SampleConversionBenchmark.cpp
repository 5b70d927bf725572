// An audio file (48 kHz stereo, 16-bit) made into a recording's WAV file (16 kHz mono, 16-bit),
// whole process against whole process: the program's file path (read and converted chunk by
// chunk, then written, in a process of its own) against sox with the same quality settings:
// the channels averaged first, then soxr-grade high-quality rate conversion ("rate -h", what
// the program's converter uses) on one thread, no dither. The two alternate in one run; below 1
// means faster than sox.

#include "SummaryReporter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <sndfile.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

QString inputFile(int seconds) {
    const QString file =
        QDir::temp().filePath(QStringLiteral("parlavinetto-bench-%1s-48k-stereo.wav").arg(seconds));
    if (QFile::exists(file)) {
        return file;
    }
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.toUtf8().constData(), SFM_WRITE, &info);
    if (out == nullptr) {
        return {};
    }
    std::vector<float> frames(48000 * 2);
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < 48000; ++i) {
            const double t = double(second * 48000 + i) / 48000.0;
            frames[size_t(2 * i)] = float(0.3 * std::sin(2 * M_PI * 440 * t));
            frames[size_t(2 * i + 1)] = float(0.3 * std::sin(2 * M_PI * 660 * t));
        }
        sf_writef_float(out, frames.data(), 48000);
    }
    sf_close(out);
    return file;
}

// Milliseconds the process took from its start to its end; negative when it failed.
double runMilliseconds(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void convertFileLikeSox(benchmark::State& state) {
    const auto seconds = int(state.range(0));
    const QString input = inputFile(seconds);
    const QString ours = QDir::temp().filePath(QStringLiteral("parlavinetto-bench-ours.wav"));
    const QString theirs = QDir::temp().filePath(QStringLiteral("parlavinetto-bench-sox.wav"));
    const QStringList soxArguments = {QStringLiteral("--single-threaded"),
                                      QStringLiteral("-D"),
                                      input,
                                      QStringLiteral("-b"),
                                      QStringLiteral("16"),
                                      theirs,
                                      QStringLiteral("channels"),
                                      QStringLiteral("1"),
                                      QStringLiteral("rate"),
                                      QStringLiteral("-h"),
                                      QStringLiteral("16000")};
    double oursTotal = 0;
    double soxTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double mine = 0, sox = 0;
        if (oursFirst) {
            mine = runMilliseconds(QStringLiteral(PARLAVINETTO_CONVERT_AUDIO_PATH), {input, ours});
            sox = runMilliseconds(QStringLiteral("sox"), soxArguments);
        } else {
            sox = runMilliseconds(QStringLiteral("sox"), soxArguments);
            mine = runMilliseconds(QStringLiteral(PARLAVINETTO_CONVERT_AUDIO_PATH), {input, ours});
        }
        oursFirst = !oursFirst;
        if (mine < 0 || sox < 0) {
            state.SkipWithError(mine < 0 ? "the conversion process failed" : "sox failed (is it installed?)");
            break;
        }
        oursTotal += mine;
        soxTotal += sox;
        state.SetIterationTime(mine / 1000.0);
    }
    QFile::remove(ours);
    QFile::remove(theirs);
    const double runs = double(state.iterations());
    reportSummaryRow(state,
                     "Audio file of " + std::to_string(seconds) +
                         " s to a recording, whole process, against sox with the same quality [ms]",
                     oursTotal / runs, soxTotal / runs);
}
BENCHMARK(convertFileLikeSox)
    ->Arg(60)
    ->Arg(600)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

} // namespace
