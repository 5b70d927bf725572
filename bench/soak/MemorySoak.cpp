// Memory of the real program over many dictations and model reloads, as a user's day would use it:
// the release program on a returning user's home in the test session, dictations started and
// stopped with parlavinetto://record while a second of sound plays into the virtual microphone,
// the generated whisper.cpp model. It prints the resident memory (VmRSS) after each step and two
// figures: the growth per dictation after the warm-up (a line fitted through the samples), and,
// after a first dictation and unload, what each unload of the speech model keeps of what its
// load took.
//
//   parlavinetto_memory_soak [--dictations N] [--warm-up N] [--reloads N]
//
// SOAK_WRAPPER (for example "heaptrack") starts the program under another program; the memory is
// then read from the program itself, wherever it is in the wrapper's tree of processes.

#include "App/WhisperState.h"
#include "Core/AppSwitches.h"
#include "Models/Model.h"
#include "Models/ModelSources.h"
#include "ResidentMemory.h"
#include "support/DictationRig.h"
#include "support/SpeechSamples.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Options {
    int dictations = 500;
    int warmUp = 50;
    int reloads = 5;
};

Options parse(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        if (arguments.at(i) == u"--dictations") {
            options.dictations = value;
        } else if (arguments.at(i) == u"--warm-up") {
            options.warmUp = value;
        } else if (arguments.at(i) == u"--reloads") {
            options.reloads = value;
        }
    }
    return options;
}

// The program's own process: the started one, or its descendant that runs the program's file.
std::optional<qint64> programProcess(qint64 started) {
    const QString program = QFileInfo(QStringLiteral(PARLAVINETTO_APP_PATH)).canonicalFilePath();
    std::vector<qint64> pending{started};
    while (!pending.empty()) {
        const qint64 pid = pending.back();
        pending.pop_back();
        // A program file replaced by a build meanwhile reads as "<path> (deleted)".
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).startsWith(program)) {
            return pid;
        }
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            if (children.open(QIODevice::ReadOnly)) {
                for (const QByteArray& child : children.readAll().split(' ')) {
                    if (!child.trimmed().isEmpty()) {
                        pending.push_back(child.trimmed().toLongLong());
                    }
                }
            }
        }
    }
    return std::nullopt;
}

// The slope of the least-squares line through the points, per step.
double slope(const std::vector<double>& values) {
    const double n = double(values.size());
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sumX += double(i);
        sumY += values[i];
        sumXY += double(i) * values[i];
        sumXX += double(i) * double(i);
    }
    const double denominator = n * sumXX - sumX * sumX;
    return denominator == 0 ? 0 : (n * sumXY - sumX * sumY) / denominator;
}

class Program {
public:
    explicit Program(const QString& runtime) {
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process_.setProcessEnvironment(environment_);
        process_.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program() {
        process_.terminate();
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool start() {
        const QString wrapper = qEnvironmentVariable("SOAK_WRAPPER");
        if (wrapper.isEmpty()) {
            process_.start(QStringLiteral(PARLAVINETTO_APP_PATH), {});
        } else {
            process_.start(wrapper, {QStringLiteral(PARLAVINETTO_APP_PATH)});
        }
        return process_.waitForStarted(10000) && waitForCount(QStringLiteral("Launch finished"), 1, 120s) &&
               waitForCount(QStringLiteral("Updating to default device"), 1, 60s);
    }

    // How often the program has logged the message (at any level).
    int count(const QString& message) {
        output_ += QString::fromUtf8(process_.readAll());
        return message.isEmpty() ? 0 : int(output_.count(message));
    }

    bool waitForCount(const QString& message, int times, std::chrono::milliseconds timeout) {
        return TestEnvironment::waitUntil([&] { return count(message) >= times; }, timeout);
    }

    bool handOver(const QString& url) {
        QProcess second;
        second.setProcessEnvironment(environment_);
        second.start(QStringLiteral(PARLAVINETTO_APP_PATH), {url});
        return second.waitForFinished(30000) && second.exitCode() == 0;
    }

    // One dictation: started, a second of sound, stopped, until its result was handed over.
    bool dictate(const QString& sound) {
        const int started = count(QStringLiteral("Status image IconRecording"));
        const int completed = count(QStringLiteral("Calling on complete callback"));
        if (!handOver(QStringLiteral("parlavinetto://record")) ||
            !waitForCount(QStringLiteral("Status image IconRecording"), started + 1, 120s)) {
            return false;
        }
        QProcess play;
        play.start(QStringLiteral("paplay"), {QStringLiteral("--device=micfeed"), sound});
        if (!play.waitForFinished(60000)) {
            return false;
        }
        return handOver(QStringLiteral("parlavinetto://record")) &&
               waitForCount(QStringLiteral("Calling on complete callback"), completed + 1, 240s);
    }

    double resident() {
        const auto pid = programProcess(process_.processId());
        return pid ? residentKiB(*pid) : -1;
    }

    QString output() {
        count(QString());
        return output_;
    }

private:
    QProcessEnvironment environment_;
    QProcess process_;
    QString output_;
};

bool prepareHome(double unloadAfterSeconds) {
    TestEnvironment::keepAddressesLocal();
    const QString detector = Model::vadV1().localURL();
    QDir().mkpath(QFileInfo(detector).absolutePath());
    return AppSwitches::completedOnboarding.write(true) &&
           WhisperStateSettings::voiceModelActiveDelay.write(unloadAfterSeconds) &&
           QFile::copy(QStringLiteral(PARLAVINETTO_SILERO_VAD_MODEL), detector) &&
           DictationRig::installWhisperModel(Model::small());
}

void settle(std::chrono::milliseconds time) {
    TestEnvironment::waitUntil([] { return false; }, time);
}

int fail(const char* what, Program& program) {
    std::fprintf(stderr, "%s\n%s\n", what, qPrintable(program.output().right(4000)));
    return 1;
}

int soakDictations(const Options& options, const QString& sound, const QString& runtime) {
    if (!prepareHome(24 * 3600)) {
        std::fprintf(stderr, "could not prepare the home\n");
        return 1;
    }
    Program program(runtime);
    if (!program.start()) {
        return fail("the program did not start", program);
    }
    std::vector<double> afterWarmUp;
    std::printf("dictation,resident_kib\n");
    for (int dictation = 1; dictation <= options.dictations; ++dictation) {
        if (!program.dictate(sound)) {
            return fail("a dictation did not finish", program);
        }
        settle(200ms);
        const double resident = program.resident();
        std::printf("%d,%.0f\n", dictation, resident);
        std::fflush(stdout);
        if (dictation > options.warmUp) {
            afterWarmUp.push_back(resident);
        }
    }
    if (afterWarmUp.size() > 1) {
        std::printf("Growth per dictation after %d to warm up, over %zu: %.2f KiB (%.1f MB to %.1f MB)\n",
                    options.warmUp, afterWarmUp.size(), slope(afterWarmUp), afterWarmUp.front() / 1024,
                    afterWarmUp.back() / 1024);
    }
    return 0;
}

int soakReloads(const Options& options, const QString& sound, const QString& runtime) {
    constexpr double unloadAfterSeconds = 2;
    if (!prepareHome(unloadAfterSeconds)) {
        std::fprintf(stderr, "could not prepare the home\n");
        return 1;
    }
    Program program(runtime);
    if (!program.start()) {
        return fail("the program did not start", program);
    }
    settle(3s);
    std::printf("Idle after the start: %.1f MB\n", program.resident() / 1024);
    // One dictation and its unload first: what a first dictation sets up once (the recording
    // window, its fonts and images, the sound streams) is not the model's.
    double before = 0;
    for (int cycle = 0; cycle <= options.reloads; ++cycle) {
        const int unloads = program.count(QStringLiteral("Unload voice model"));
        if (!program.dictate(sound)) {
            return fail("a dictation did not finish", program);
        }
        const double loaded = program.resident();
        if (!program.waitForCount(QStringLiteral("Unload voice model"), unloads + 1, 60s)) {
            return fail("the model was not unloaded", program);
        }
        settle(3s);
        const double unloaded = program.resident();
        if (cycle == 0) {
            std::printf("After the first dictation and its unload: %.1f MB\n", unloaded / 1024);
        } else {
            std::printf("Load %d: loaded %.1f MB, unloaded %.1f MB (%+.1f MB against before this load)\n",
                        cycle, loaded / 1024, unloaded / 1024, (unloaded - before) / 1024);
        }
        std::fflush(stdout);
        before = unloaded;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const Options options = parse(QCoreApplication::arguments());
    QTemporaryDir home;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TestEnvironment::useHome(home.path());
    const QString sound =
        DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("second.wav"));
    if (sound.isEmpty()) {
        return 1;
    }
    if (options.dictations > 0) {
        if (const int failed = soakDictations(options, sound, runtime.path())) {
            return failed;
        }
    }
    if (options.reloads > 0) {
        // A home of its own, so that the reloads start from a program that has not dictated yet.
        QTemporaryDir reloadHome;
        TestEnvironment::useHome(reloadHome.path());
        const QString reloadSound =
            DictationRig::writeAudioFile(SpeechSamples::tone(1.0, 440.0, 0.3f), QStringLiteral("second.wav"));
        return soakReloads(options, reloadSound, runtime.path());
    }
    return 0;
}
