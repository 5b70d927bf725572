// Downloading a 200 MB model file from a local fixture server through the model manager, against
// curl fetching the same file from the same server in the same run.

#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "SummaryReporter.h"
#include "support/FixtureHttpServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 209,715,200 bytes; a download of any other size counts as failed.
constexpr qint64 fileBytes = 200LL * 1024 * 1024;

// Built once the application object exists, because the server's thread needs it. The home is
// redirected before the server address is written, so that the setting is made under the temporary
// home. A failed start only leaves `ready` false; the caller has to check it.
struct DownloadEnvironment {
    DownloadEnvironment() {
        TestEnvironment::useHome(home.path());
        TestEnvironment::keepAddressesLocal();
        server = std::make_unique<FixtureHttpServer>(); // its thread needs the application object
        ready = server->start();
        // A whisper.cpp file starts with the ggml magic; the download is refused otherwise.
        server->setReply("GET", "/files/ggml-tiny.bin",
                         FixtureHttpServer::Reply::generated(fileBytes, "lmgg"));
        ModelSourceKeys::modelFileServerAddress.write(server->baseUrl() + QStringLiteral("/files/"));
    }

    QTemporaryDir home;
    std::unique_ptr<FixtureHttpServer> server;
    bool ready = false;
};

// Built at the first call and kept until the program ends, so repeated runs share one server and
// one home.
DownloadEnvironment& environment() {
    static DownloadEnvironment shared;
    return shared;
}

// Seconds for one curl run, process start included, or -1 on failure.
double curlSeconds(const QString& url, const QString& path) {
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    // With -f an HTTP error gives a non-zero exit code instead of a saved error page.
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), path, url});
    // No time limit: the default of 30 seconds could cut off a slow transfer.
    curl.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The size also exposes a curl that never started: the old copy is gone, so the size is 0.
    if (curl.exitCode() != 0 || QFileInfo(path).size() != fileBytes) {
        return -1;
    }
    QFile::remove(path);
    return seconds;
}

// Deletes the model before the clock starts, so that each run transfers the whole file, then runs
// the event loop until the manager no longer lists the task.
double managerSeconds(ModelManager& manager) {
    Model model = Model::tiny();
    model.hostURL.reset(); // straight from the file server, as curl does
    manager.deleteModel(model);
    QElapsedTimer timer;
    timer.start();
    manager.downloadModel(model);
    while (manager.hasDownloadTask(model.id)) {
        // Sleeps until an event arrives, so that waiting does not take processor time from the
        // download.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The task's end alone does not tell success from failure; the file's size does.
    return QFileInfo(model.localURL()).size() == fileBytes ? seconds : -1;
}

void modelDownloadAgainstCurl(benchmark::State& state) {
    DownloadEnvironment& env = environment();
    if (!env.ready) {
        state.SkipWithError("the fixture server did not start");
        return;
    }
    ModelManager manager(std::make_shared<QtHttpClient>());
    const QString url = env.server->baseUrl() + QStringLiteral("/files/ggml-tiny.bin");
    const QString curlTarget = applicationSupportFolderURL() + QStringLiteral("/curl-copy.bin");
    double curlTotal = 0;
    double ownTotal = 0;
    for (auto _ : state) {
        const double curl = curlSeconds(url, curlTarget);
        const double own = managerSeconds(manager);
        if (curl < 0 || own < 0) {
            state.SkipWithError(curl < 0 ? "curl failed" : "the model download failed");
            return;
        }
        curlTotal += curl;
        ownTotal += own;
        // Only the manager's time counts for the iteration, since the loop body also runs curl.
        state.SetIterationTime(own);
    }
    const double iterations = double(state.iterations());
    // Totals are in seconds: 2 s over 5 iterations is reported as 400 ms.
    reportSummaryRow(state, "Model download of 200 MB from this machine, against curl [ms]",
                     1000 * ownTotal / iterations, 1000 * curlTotal / iterations);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileBytes);
}
BENCHMARK(modelDownloadAgainstCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
