/*
 * Drives ModelManager through whole downloads against a local HTTP server and checks the resulting
 * file, the state entries, the alerts, the log and the requests made. A download probes the hub
 * address with HEAD, falls back to the file server when that fails, writes to a temporary file,
 * checks its structure and moves it into place. The state entry runs from 0.01 over the progress
 * to 1.0, and a failure or a cancel removes it. Most outcomes arrive through the event loop, so
 * the tests wait for a condition before they check. CoreML models take another path, through a
 * fake engine that reports from other threads.
 */
#include "Core/Alerts.h"
#include "Core/AppEvents.h"
#include "Core/AppFolders.h"
#include "Foundation/Logging.h"
#include "Models/ModelCatalog.h"
#include "Models/ModelManager.h"
#include "Models/ModelSources.h"
#include "Models/ProgressGate.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "support/FixtureHttpServer.h"
#include "support/ModelFileReplies.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingHttpClient.h"
#include "support/RecordingSystemLog.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

// Gives each test an emptied support folder, a running server, a manager of its own, and recorders
// for alerts, log lines and state changes. The recorders are filled by callbacks that refer to the
// fixture, so SetUp and TearDown have to install and remove them in pairs.
class ModelDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        support_ = applicationSupportFolderURL();
        // Files from an earlier test would count as models already on disk and would show up in
        // supportEntries().
        QDir(support_).removeRecursively();
        support_ = applicationSupportFolderURL();
        // Hub and file server are the same server under different paths, so the target of a
        // request tells which of the two the manager chose.
        ModelSourceKeys::modelHubAddress.write(server_.baseUrl() + QStringLiteral("/hub/"));
        ModelSourceKeys::modelFileServerAddress.write(server_.baseUrl() + QStringLiteral("/files/"));
        setAlertPresenter(alerts_);
        Logging::shared().setSystemLog(systemLog_);
        Logging::shared().setLoggingCallback([this](const QString& line) {
            // Log lines can come from threads other than the test's, so access from the callback
            // and from logged() goes through the mutex.
            std::lock_guard lock(linesMutex_);
            lines_.append(line);
        });
        manager_ = std::make_unique<ModelManager>(http_);
        // Nothing is installed with the program here, so every model is downloaded.
        manager_->setInstalledModelsFolder(installed_.path());
        // Events queued while the manager was built run before the signal is connected, so they
        // add nothing to states_.
        TestEnvironment::processEvents();
        // The manager is also the context object of the connection, so the lambda is disconnected
        // when the manager is destroyed.
        QObject::connect(manager_.get(), &ModelManager::downloadStateChanged, manager_.get(),
                         [this](const QString& id) {
                             const auto state = manager_->downloadState();
                             const auto found = state.find(id);
                             // -1.0 records that the entry was gone when the signal arrived, which
                             // keeps a removal apart from real progress, which lies between 0 and
                             // 1.
                             states_.push_back(found == state.end() ? -1.0 : found->second);
                         });
        completions_ = observeNotificationScoped(AppEvent::modelDownloadComplete,
                                                 [this](const QVariant&) { ++completed_; });
    }

    void TearDown() override {
        // The manager goes first, while the things its callbacks touch still exist. states_ and
        // the mutex are declared after manager_, so without this line they would be destroyed
        // before it.
        manager_.reset();
        // The callback holds a pointer to this fixture and would dangle if it stayed installed
        // after the test.
        Logging::shared().setLoggingCallback(nullptr);
        Logging::shared().setSystemLog(nullptr);
        setAlertPresenter(nullptr);
        // SetUp pointed the addresses at a server that ends with the fixture, so they are set
        // again for the tests that follow.
        TestEnvironment::keepAddressesLocal();
    }

    // The catalogue model with its hub address on the fixture server, which answers a HEAD for
    // it only when the test sets a reply: no download ever leaves this machine.
    Model served(const Model& catalogued) const {
        Model model = catalogued;
        model.hostURL =
            server_.baseUrl() + QStringLiteral("/hub/") + model.fileName() + QStringLiteral("?download=true");
        return model;
    }

    Model tinyFromHub() const { return served(Model::tiny()); }

    // Starts a download that the server holds part-way, and waits until it is under way.
    bool startHeldDownload(const Model& model) {
        // The reply is set for the file server only. The hub probe finds nothing there, and the
        // download falls back to "/files/".
        Reply held = modelFileReply(model);
        held.holdAfterBytes = modelFileBody(model).size() / 2;
        server_.setReply("GET", "/files/" + model.fileName().toUtf8(), held);
        manager_->downloadModel(model);
        // The entry starts at 0.01, so a value above 0.1 shows that body bytes have arrived. The
        // server stops at half the body, which leaves the download unfinished for the test to act
        // on.
        return TestEnvironment::waitUntil([&] { return manager_->downloadProgress(model) > 0.1; });
    }

    // Settled means that the task is gone, whether it succeeded, failed or was cancelled; the
    // caller still has to check which.
    bool waitUntilSettled(const Model& model) {
        return TestEnvironment::waitUntil([&] { return !manager_->hasDownloadTask(model.id); }, 20s);
    }

    bool logged(const QString& text) {
        std::lock_guard lock(linesMutex_);
        // contains() on a list compares whole lines, so the text has to match the log line
        // exactly.
        return lines_.contains(text);
    }

    bool loggedInfo(const QString& text) const {
        for (const auto& [type, message] : systemLog_->entries()) {
            if (type == SystemLogType::info && message == text) {
                return true;
            }
        }
        return false;
    }

    // Compares only the beginning, because the rest of an error message can hold details that
    // vary, such as the system's own wording.
    bool loggedErrorStartingWith(const QString& prefix) const {
        for (const auto& [type, message] : systemLog_->entries()) {
            if (type == SystemLogType::error && message.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    QStringList supportEntries() const {
        // Hidden files count, so a leftover temporary file cannot go unnoticed; folders do not.
        return QDir(support_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives an empty array, which then fails the comparison with
        // the expected body.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    FixtureHttpServer server_;
    std::shared_ptr<QtHttpClient> http_ = std::make_shared<QtHttpClient>();
    std::shared_ptr<RecordingAlertPresenter> alerts_ = std::make_shared<RecordingAlertPresenter>();
    std::shared_ptr<RecordingSystemLog> systemLog_ = std::make_shared<RecordingSystemLog>();
    std::unique_ptr<ModelManager> manager_;
    std::vector<double> states_;
    Observation completions_;
    int completed_ = 0;
    QString support_;
    QTemporaryDir installed_;
    std::mutex linesMutex_;
    QStringList lines_;
};

TEST_F(ModelDownloadTest, DownloadsFromTheHubWithProgressAndMovesTheFileIntoPlace) {
    const Model model = tinyFromHub();
    // The reply set for GET also answers the HEAD probe, so this one line makes the hub usable.
    server_.setReply("GET", "/hub/ggml-tiny.bin?download=true", modelFileReply(model));
    manager_->downloadModel(model);
    // The entry is made inside downloadModel(), before any event is handled, so an interface can
    // show the download at once.
    EXPECT_DOUBLE_EQ(manager_->downloadProgress(model), 0.01);
    ASSERT_TRUE(waitUntilSettled(model));
    // The end of the task and the mark as downloaded are waited for separately, so the test does
    // not depend on which comes first.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->isDownloaded(model); }));

    // Comparing inside EXPECT_TRUE keeps a failure from printing the two large bodies.
    EXPECT_TRUE(contents(model.localURL()) == modelFileBody(model));
    EXPECT_EQ(completed_, 1);
    EXPECT_EQ(supportEntries(), QStringList{QStringLiteral("ggml-tiny.bin")}) << "no temporary file is left";
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(server_.requestCount("HEAD", "/hub/ggml-tiny.bin?download=true"), 1);
    EXPECT_EQ(server_.requestCount("GET", "/hub/ggml-tiny.bin?download=true"), 1);
    EXPECT_EQ(server_.requestCount("GET", "/files/ggml-tiny.bin"), 0);

    // At least the start value, one value in between and the final 1.0.
    ASSERT_GE(states_.size(), 3u);
    EXPECT_DOUBLE_EQ(states_.front(), 0.01);
    EXPECT_DOUBLE_EQ(states_.back(), 1.0);
    double previous = 0.0;
    bool sawFraction = false;
    for (double state : states_) {
        // The start and end values are checked above; those in between may repeat but must not
        // fall.
        if (state > 0.01 && state < 1.0) {
            EXPECT_GE(state, previous);
            previous = state;
            sawFraction = true;
        }
    }
    EXPECT_TRUE(sawFraction);
    EXPECT_EQ(manager_->getDownloadedVoiceModels().size(), 1u);
}

// Without a usable host address the manager goes straight to the file server with one request.
// With one it sends a HEAD first, and the answer decides where the GET goes. The unparsable
// address lacks its closing bracket and is treated like a missing one.
TEST_F(ModelDownloadTest, AddressChoice) {
    struct Case {
        const char* label;
        std::optional<QString> hostURL;
        bool hubAnswers;
        bool probed;
        bool fromHub;
    };
    const QString hub = server_.baseUrl() + QStringLiteral("/hub/ggml-tiny.bin?download=true");
    const Case cases[] = {
        {"no host address", std::nullopt, true, false, false},
        {"unparsable host address", QStringLiteral("http://[::1"), true, false, false},
        {"hub answers 200", hub, true, true, true},
        {"hub answers 404", hub, false, true, false},
    };
    // The file server serves variant 1 and the hub variant 2, so the stored bytes also prove where
    // the file came from.
    server_.setReply("GET", "/files/ggml-tiny.bin", modelFileReply(Model::tiny(), 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server_.setReply("GET", "/hub/ggml-tiny.bin?download=true",
                         c.hubAnswers ? modelFileReply(Model::tiny(), 2) : Reply::text(404, "missing"));
        QFile::remove(Model::tiny().localURL());
        // The cases share one model. With its file or its entry at 1.0 still there, the next
        // downloadModel() would send no request.
        manager_->deleteModel(Model::tiny());
        const auto before = server_.requests().size();
        Model model = Model::tiny();
        model.hostURL = c.hostURL;
        manager_->downloadModel(model);
        ASSERT_TRUE(waitUntilSettled(model));
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->isDownloaded(model); }));
        const auto requests = server_.requests();
        // The server keeps the requests of all cases; this takes the ones made since the count in
        // before.
        std::vector<FixtureHttpServer::Request> made(requests.begin() + qsizetype(before), requests.end());
        ASSERT_EQ(made.size(), c.probed ? 2u : 1u);
        if (c.probed) {
            EXPECT_EQ(made[0].method, QByteArray("HEAD"));
        }
        EXPECT_EQ(made.back().target, c.fromHub ? QByteArray("/hub/ggml-tiny.bin?download=true")
                                                : QByteArray("/files/ggml-tiny.bin"));
        EXPECT_TRUE(contents(model.localURL()) == modelFileBody(Model::tiny(), c.fromHub ? 2 : 1));
    }
    EXPECT_TRUE(loggedInfo(QStringLiteral("Error or file not found: Unknown error")));
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(ModelDownloadTest, FollowsRedirectsAndDownloadsTheSpeechDetectorToo) {
    server_.setReply("GET", "/files/vad-v1.onnx", Reply::redirect(302, "/cdn/vad.onnx"));
    server_.setReply("GET", "/cdn/vad.onnx", modelFileReply(Model::vadV1()));
    Model vad = Model::vadV1();
    // Without a host address there is no probe, and the GET goes to the file server, whose 302
    // leads to the second path.
    vad.hostURL.reset();
    manager_->downloadModel(vad);
    ASSERT_TRUE(waitUntilSettled(vad));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->isDownloaded(vad); }))
        << "a downloaded speech detector counts as on disk although the scan skips .onnx files";
    EXPECT_TRUE(contents(vad.localURL()) == modelFileBody(vad));
    EXPECT_EQ(completed_, 1);
}

// The hub has no reply for this model, so each case first fails the probe and then gets its
// failure from the file server.
TEST_F(ModelDownloadTest, FailedDownloadsShowTheAlertAndLeaveNoFile) {
    const Model model = served(Model::base());
    Reply truncated = modelFileReply(model);
    // The connection closes at half the body, before the announced length is reached, so the
    // transfer itself can notice the loss.
    truncated.closeAfterBytes = modelFileBody(model).size() / 2;
    struct Case {
        const char* label;
        Reply reply;
        const char* messagePart;
    };
    const Case cases[] = {
        {"not found", Reply::text(404, "<html>Not here</html>", "text/html"), "404"},
        {"server error with an HTML page", Reply::text(500, "<html><body>Oops</body></html>", "text/html"),
         "500"},
        {"truncated body", truncated, ""},
    };
    size_t alertCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server_.setReply("GET", "/files/ggml-base.bin", c.reply);
        manager_->downloadModel(model);
        ASSERT_TRUE(waitUntilSettled(model));
        TestEnvironment::processEvents();
        const auto shown = alerts_->shown();
        // The presenter keeps earlier alerts, so one failure has to raise the count by exactly
        // one. The alert may come after the task has ended, hence the wait.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts_->shown().size() == alertCount + 1; }));
        const AlertRequest alert = alerts_->shown().back().request;
        ++alertCount;
        EXPECT_EQ(alert.messageText, QStringLiteral("Error downloading Nano model"));
        EXPECT_TRUE(alert.informativeText.contains(QString::fromLatin1(c.messagePart)))
            << alert.informativeText.toStdString();
        EXPECT_FALSE(QFile::exists(model.localURL()));
        EXPECT_TRUE(supportEntries().isEmpty()) << supportEntries().join(u' ').toStdString();
        // A remaining entry would make the next case's downloadModel() refuse the same model as
        // already downloading.
        EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
        EXPECT_FALSE(manager_->isModelDownloaded(model));
    }
    EXPECT_EQ(completed_, 0);
    // One probe for each of the three attempts: a failed probe is not remembered.
    EXPECT_EQ(server_.requestCount("HEAD", "/hub/ggml-base.bin?download=true"), 3);
}

// Only the structure check can notice these cuts. The three models exercise three formats, and the
// reason in brackets shows which part of the file ended early: a tensor for the language model, a
// field for the speech detector.
TEST_F(ModelDownloadTest, ADownloadCutOffWithoutALengthIsDeletedWithAClearError) {
    struct Case {
        const char* label;
        Model model;
        bool alerted;
        QString reason;
    };
    Model vad = Model::vadV1();
    vad.hostURL.reset();
    const Case cases[] = {
        {"a speech model", served(Model::base()), true, QStringLiteral("the file ends in")},
        {"a language model", served(Model::phi2()), true, QStringLiteral("the file ends in the tensor")},
        {"the speech detector", vad, false, QStringLiteral("the file ends in field")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t alertsBefore = alerts_->shown().size();
        // The server announces no length and the connection ends halfway: nothing tells the
        // download that it was cut off.
        Reply cut = modelFileReply(c.model);
        cut.announcedLength = std::optional<qint64>();
        cut.closeAfterBytes = modelFileBody(c.model).size() / 2;
        server_.setReply("GET", "/files/" + c.model.fileName().toUtf8(), cut);
        manager_->downloadModel(c.model);
        ASSERT_TRUE(waitUntilSettled(c.model));
        TestEnvironment::processEvents();
        EXPECT_FALSE(QFile::exists(c.model.localURL()));
        EXPECT_TRUE(supportEntries().isEmpty()) << supportEntries().join(u' ').toStdString();
        EXPECT_FALSE(manager_->isModelDownloaded(c.model));
        EXPECT_EQ(manager_->downloadState().count(c.model.id), 0u);
        const QString description = QStringLiteral("The downloaded file is incomplete or damaged (");
        // A missing failure becomes an empty string, which does not start with the description, so
        // the check fails instead of reading an empty optional.
        EXPECT_TRUE(manager_->downloadFailure(c.model.id).value_or(QString()).startsWith(description));
        if (c.alerted) {
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return alerts_->shown().size() == alertsBefore + 1; }));
            const QString text = alerts_->shown().back().request.informativeText;
            EXPECT_TRUE(text.startsWith(description) && text.contains(c.reason)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral("Try the download again."))) << text.toStdString();
        } else {
            // The speech detector's failure raises no alert; its text has to be looked for in the
            // log.
            EXPECT_TRUE(loggedErrorStartingWith(QStringLiteral("Error downloading Voice Detection model: ") +
                                                description));
        }
        // This second log line is written for all three models, apart from the alert or the line
        // that reports the failed download.
        EXPECT_TRUE(loggedErrorStartingWith(QStringLiteral("The download of ") + c.model.name +
                                            QStringLiteral(" was deleted: ") + description));
    }
    EXPECT_EQ(completed_, 0);
}

TEST_F(ModelDownloadTest, CancelClearsTheEntriesWithoutAnAlert) {
    const Model model = served(Model::small());
    ASSERT_TRUE(startHeldDownload(model));
    // Half the body is on disk at this point, so the checks below also show that cancelling
    // removes a partly written temporary file.
    manager_->cancelDownload(model);
    ASSERT_TRUE(waitUntilSettled(model));
    TestEnvironment::processEvents();
    EXPECT_TRUE(loggedInfo(QStringLiteral("Cancelled")));
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
    EXPECT_FALSE(QFile::exists(model.localURL()));
    EXPECT_TRUE(supportEntries().isEmpty());
    // The server is still holding the rest of the reply and is let go before the fixture ends.
    server_.release();
}

TEST_F(ModelDownloadTest, CancelWhileTheHubIsProbedStopsBeforeTheTransfer) {
    Reply slowHead = Reply::generated(10);
    // The delay keeps the probe unanswered long enough for the cancel to arrive before the manager
    // has chosen an address.
    slowHead.delay = 300ms;
    server_.setReply("HEAD", "/hub/ggml-tiny.bin?download=true", slowHead);
    const Model model = tinyFromHub();
    manager_->downloadModel(model);
    // The task exists from the probe on, not just from the transfer, which is what makes this
    // early cancel possible.
    ASSERT_TRUE(manager_->hasDownloadTask(model.id));
    manager_->cancelDownload(model);
    ASSERT_TRUE(waitUntilSettled(model));
    // The condition is never true, so this simply runs the event loop for 400 ms. That is longer
    // than the 300 ms delay, so a late answer to the probe would have had time to start a GET.
    TestEnvironment::waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(server_.requestCount("GET", "/hub/ggml-tiny.bin?download=true"), 0);
    EXPECT_EQ(server_.requestCount("GET", "/files/ggml-tiny.bin"), 0);
    EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
    EXPECT_TRUE(loggedInfo(QStringLiteral("Cancelled")));
}

TEST_F(ModelDownloadTest, ASecondRequestWhileRunningStartsNothing) {
    const Model model = served(Model::medium());
    Reply held = modelFileReply(model);
    held.holdAfterBytes = 512 * 1024;
    server_.setReply("GET", "/files/ggml-medium.bin", held);
    manager_->downloadModel(model);
    // Called before any event has run: the entry at 0.01 alone is enough to refuse a second start.
    manager_->downloadModel(model);
    EXPECT_TRUE(logged(QStringLiteral("Already downloading Pro")));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->downloadProgress(model) > 0.1; }));
    // The same again in the middle of the transfer. The single GET counted below shows that
    // neither call started anything.
    manager_->downloadModel(model);
    server_.release();
    ASSERT_TRUE(waitUntilSettled(model));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->isDownloaded(model); }));
    EXPECT_EQ(server_.requestCount("GET", "/files/ggml-medium.bin"), 1);
    EXPECT_TRUE(contents(model.localURL()) == modelFileBody(model));

    // The lines from the first refusals would otherwise satisfy the next check.
    lines_.clear();
    manager_->downloadModel(model);
    EXPECT_TRUE(logged(QStringLiteral("Already downloading Pro"))) << "1.0 also refuses a new download";
}

// The file is created empty and still counts as downloaded, so a file already in place is accepted
// for being there and not for its content. The states go from 0.01 to 1.0 before downloadModel()
// returns, which is why nothing is waited for.
TEST_F(ModelDownloadTest, AModelOnDiskIsMarkedWithoutTraffic) {
    QFile file(Model::tinyEn().localURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    manager_->downloadModel(Model::tinyEn());
    EXPECT_TRUE(logged(QStringLiteral("Already downloaded Fast")));
    EXPECT_EQ(states_, (std::vector<double>{0.01, 1.0}));
    EXPECT_TRUE(manager_->isDownloaded(Model::tinyEn()));
    EXPECT_TRUE(server_.requests().empty());

    manager_->cancelDownload(Model::tinyEn()); // at 1.0: nothing to cancel
    manager_->cancelDownload(Model::medium()); // no entry
    EXPECT_TRUE(manager_->isDownloaded(Model::tinyEn()));

    manager_->deleteModel(Model::tinyEn());
    EXPECT_FALSE(QFile::exists(Model::tinyEn().localURL()));
    EXPECT_EQ(manager_->downloadState().count(Model::tinyEn().id), 0u);
}

// An entry at 1.0 normally refuses a new download, but not once the file behind it is gone. The
// first call marks the empty file as downloaded without a request; after the removal the same call
// has to fetch it, with exactly one GET.
TEST_F(ModelDownloadTest, AModelWhoseFileWasRemovedOutsideIsDownloadedAgain) {
    const Model model = served(Model::tinyEn());
    QFile file(model.localURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    manager_->downloadModel(model);
    ASSERT_TRUE(manager_->isDownloaded(model));

    ASSERT_TRUE(QFile::remove(model.localURL()));
    server_.setReply("GET", "/files/" + model.fileName().toUtf8(), modelFileReply(model));
    manager_->downloadModel(model);
    EXPECT_FALSE(logged(QStringLiteral("Already downloading Fast")));
    ASSERT_TRUE(waitUntilSettled(model));
    EXPECT_TRUE(contents(model.localURL()) == modelFileBody(model));
    EXPECT_TRUE(manager_->isDownloaded(model));
    EXPECT_EQ(server_.requestCount("GET", "/files/" + model.fileName().toUtf8()), 1);
}

TEST_F(ModelDownloadTest, AFileThatCannotBeMovedIntoPlaceIsDropped) {
    const Model model = served(Model::large());
    Reply held = modelFileReply(model);
    held.holdAfterBytes = 1024;
    server_.setReply("GET", "/files/ggml-large.bin", held);
    manager_->downloadModel(model);
    // The first state is the 0.01 of the start and the second comes from the transfer. By then the
    // manager has found no file on disk, so the folder created next meets it only at the final
    // move.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return states_.size() >= 2; }));
    // Something else takes the name meanwhile: a folder with content cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(model.localURL() + QStringLiteral("/inside")));
    server_.release();
    ASSERT_TRUE(waitUntilSettled(model));
    TestEnvironment::processEvents();
    EXPECT_TRUE(loggedErrorStartingWith(QStringLiteral("Error saving file: ")));
    EXPECT_EQ(completed_, 0);
    EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
    // The folder now standing under the model's name is not listed, so an empty list means that
    // the temporary file was removed.
    EXPECT_TRUE(supportEntries().isEmpty()) << supportEntries().join(u' ').toStdString();
}

// The manager is destroyed while the server holds the reply. The rest of the body is then released
// and the event loop runs for 200 ms, so a callback into the dead manager would have its chance to
// do harm here.
TEST_F(ModelDownloadTest, AManagerDestroyedMidDownloadIsNotCalledBack) {
    Reply held = modelFileReply(Model::baseEn());
    held.holdAfterBytes = 1024;
    server_.setReply("GET", "/files/ggml-base.en.bin", held);
    manager_->downloadModel(served(Model::baseEn()));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return states_.size() >= 2; }));
    manager_.reset();
    server_.release();
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_FALSE(QFile::exists(Model::baseEn().localURL()));
    EXPECT_TRUE(supportEntries().isEmpty());
}

TEST_F(ModelDownloadTest, DeletingADownloadingModelStopsItsDownload) {
    const Model model = served(Model::smallEn());
    ASSERT_TRUE(startHeldDownload(model));
    // Deleting removes the entry at once, while the task may take a little longer to end; hence
    // the wait after the release.
    manager_->deleteModel(model);
    EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
    server_.release();
    ASSERT_TRUE(waitUntilSettled(model));
    // Gives a late completion 300 ms to put the file or its entry back.
    TestEnvironment::waitUntil([] { return false; }, 300ms);
    EXPECT_FALSE(QFile::exists(model.localURL())) << "a deleted model does not come back";
    EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
    EXPECT_TRUE(supportEntries().isEmpty()) << supportEntries().join(u' ').toStdString();
    EXPECT_EQ(completed_, 0);
    EXPECT_TRUE(alerts_->shown().empty());
}

// The server answers 200 with the full body, so the transfer succeeds and only the content can
// give the file away. Two cases swap valid bodies: a GGUF file for the speech model and a speech
// model for the language model. A file that is well formed but of the wrong kind has to be refused
// too.
TEST_F(ModelDownloadTest, AFileThatIsNotAModelNeverTakesItsPlace) {
    struct Case {
        const char* label;
        Model model;
        QByteArray body;
        bool alerted;
    };
    const QByteArray portalPage = "<!DOCTYPE html><html><body>Sign in to the network</body></html>";
    const Case cases[] = {
        {"a web page as a speech model", served(Model::tinyEn()), portalPage, true},
        {"a speech model that is GGUF", served(Model::tinyEn()), modelFileBody(Model::phi2()), true},
        {"a web page as a language model", served(Model::phi2()), portalPage, true},
        {"a speech model as a language model", served(Model::phi2()), modelFileBody(Model::tinyEn()), true},
        {"a web page as the speech detector", Model::vadV1(), portalPage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t alertsBefore = alerts_->shown().size();
        Model model = c.model;
        // The catalogue's own host address is dropped so that the detector is fetched without a
        // probe. The other models probe the hub, get no file there and fall back to the same
        // server path.
        if (model.type == ModelType::vad) {
            model.hostURL.reset();
        }
        server_.setReply("GET", "/files/" + model.fileName().toUtf8(),
                         Reply::text(200, c.body, "application/octet-stream"));
        manager_->downloadModel(model);
        ASSERT_TRUE(waitUntilSettled(model));
        TestEnvironment::processEvents();
        EXPECT_FALSE(QFile::exists(model.localURL()));
        EXPECT_TRUE(supportEntries().isEmpty()) << supportEntries().join(u' ').toStdString();
        EXPECT_EQ(manager_->downloadState().count(model.id), 0u);
        if (c.alerted) {
            ASSERT_TRUE(
                TestEnvironment::waitUntil([&] { return alerts_->shown().size() == alertsBefore + 1; }));
            const AlertRequest alert = alerts_->shown().back().request;
            EXPECT_EQ(alert.messageText,
                      QStringLiteral("Error downloading ") + model.displayName() + QStringLiteral(" model"));
            EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("is not a")))
                << alert.informativeText.toStdString();
        } else {
            // An alert that must not come cannot be waited for, so the event loop gets 100 ms in
            // which one would appear.
            TestEnvironment::waitUntil([] { return false; }, 100ms);
            EXPECT_EQ(alerts_->shown().size(), alertsBefore)
                << "the speech detector's failures are only logged";
            EXPECT_TRUE(loggedErrorStartingWith(QStringLiteral("Error downloading Voice Detection model: ")));
        }
    }
    EXPECT_EQ(completed_, 0);
}

// The copy in the installed folder is used before any address is tried. The checks follow
// downloadModel() directly, so the copying has to be finished when it returns.
TEST_F(ModelDownloadTest, TheSpeechDetectorComesFromTheProgramsOwnCopyWithoutTraffic) {
    QFile shipped(QDir(installed_.path()).filePath(Model::vadV1().fileName()));
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.write(modelFileBody(Model::vadV1()));
    shipped.close();
    manager_->downloadModel(Model::vadV1());
    EXPECT_TRUE(manager_->isDownloaded(Model::vadV1()));
    EXPECT_EQ(contents(Model::vadV1().localURL()), modelFileBody(Model::vadV1()));
    EXPECT_EQ(supportEntries(), QStringList{Model::vadV1().fileName()});
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(ModelDownloadTest, AnOfflineStartOnlyLogsThatTheSpeechDetectorIsMissing) {
    // This has to come before the next lines, because downloadURL() reads the setting when it is
    // called. Probe and transfer then both go to the address that does not answer.
    ModelSourceKeys::modelFileServerAddress.write(TestEnvironment::unansweredAddress + QStringLiteral("/"));
    Model vad = Model::vadV1();
    vad.hostURL = Model::vadV1().downloadURL();
    manager_->downloadModel(vad);
    ASSERT_TRUE(waitUntilSettled(vad));
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_TRUE(loggedErrorStartingWith(QStringLiteral("Error downloading Voice Detection model: ")));
    EXPECT_FALSE(manager_->isModelDownloaded(vad));
}

// Only names with the temporary prefix are removed, whatever their ending. A finished model and an
// unrelated hidden file have to survive.
TEST_F(ModelDownloadTest, WhatInterruptedDownloadsLeftIsRemovedAtStart) {
    for (const QString& name : {temporaryDownloadPrefix + QStringLiteral("Ab12Cd"),
                                temporaryDownloadPrefix + QStringLiteral("vad-v1.onnx"),
                                QStringLiteral("ggml-tiny.bin"), QStringLiteral(".keep")}) {
        QFile file(QDir(support_).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("lmgg");
    }
    // The constructor does the cleaning, so the folder can be checked without running the event
    // loop.
    manager_ = std::make_unique<ModelManager>(http_);
    EXPECT_EQ(supportEntries(), (QStringList{QStringLiteral(".keep"), QStringLiteral("ggml-tiny.bin")}));
}

// Stands in for the CoreML speech engine's downloader.
class FakeAxDownloader final : public AxModelDownloader {
public:
    void download(const QString& variant, const QString& downloadBase, const QString& repository,
                  Progress progress, Done done) override {
        calls.push_back({variant, downloadBase, repository});
        // The parameters have the same names as the members, so this-> is needed to reach the
        // members.
        this->progress = std::move(progress);
        this->done = std::move(done);
    }
    struct Call {
        QString variant, downloadBase, repository;
    };
    std::vector<Call> calls;
    Progress progress;
    Done done;
};

TEST_F(ModelDownloadTest, CoreMLModelsGoThroughTheEngineWithThinnedProgress) {
    manager_->downloadModel(Model::axSmallEn());
    EXPECT_EQ(manager_->downloadState().count(Model::axSmallEn().id), 0u)
        << "no engine: nothing stays pending";

    // The attempt without an engine has already recorded states, which would spoil the exact
    // sequence expected below.
    states_.clear();
    auto engine = std::make_shared<FakeAxDownloader>();
    manager_->setAxModelDownloader(engine);
    manager_->downloadModel(Model::axSmallEn());
    ASSERT_EQ(engine->calls.size(), 1u);
    // The engine gets the id without its "ax-" prefix: "ax-small.en" becomes "small.en".
    EXPECT_EQ(engine->calls[0].variant, QStringLiteral("small.en"));
    EXPECT_EQ(engine->calls[0].downloadBase, support_);
    // The engine is told the base folder and the repository separately. Put together with
    // "/models/" they have to give the folder in which the catalogue looks for CoreML models.
    EXPECT_EQ(support_ + QStringLiteral("/models/") + engine->calls[0].repository, coreMLModelsFolderPath());
    // CoreML downloads have no task here, so waitUntilSettled() would return at once; this test
    // waits for state changes instead.
    EXPECT_FALSE(manager_->hasDownloadTask(Model::axSmallEn().id));

    // The reports come from another thread. After join() the calls have been made, but their
    // effect reaches the manager through the event loop, hence the wait.
    std::thread([&] {
        engine->progress(0.5, false);
        engine->progress(0.6, false); // within 500 ms of the last one passed: dropped
    }).join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return states_.size() == 2; }));
    EXPECT_FALSE(manager_->isDownloaded(Model::axSmallEn()));
    EXPECT_TRUE(manager_->getDownloadedVoiceModels().empty()) << "a model half-way is not downloaded";
    // A finished report passes the gate even within 500 ms of the last one; otherwise the model
    // could stay at 0.5.
    std::thread([&] { engine->progress(1.0, true); }).join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->isDownloaded(Model::axSmallEn()); }));
    // The start value, the first report and the final one; the dropped 0.6 left no trace.
    EXPECT_EQ(states_, (std::vector<double>{0.01, 0.5, 1.0}));
    manager_->cancelDownload(Model::axSmallEn()); // CoreML downloads cannot be cancelled
    EXPECT_TRUE(manager_->isDownloaded(Model::axSmallEn()));
}

TEST_F(ModelDownloadTest, AFailedCoreMLDownloadIsShownAndCanBeStartedAgain) {
    auto engine = std::make_shared<FakeAxDownloader>();
    manager_->setAxModelDownloader(engine);
    const Model model = Model::axSmallEn();
    manager_->downloadModel(model);
    std::thread([&] { engine->progress(0.4, false); }).join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->downloadProgress(model) == 0.4; }));

    // The failure also comes from another thread. It has to clear the entry, keep the message for
    // downloadFailure() and raise one alert.
    std::thread([&] { engine->done(fail(QStringLiteral("The network connection was lost."))); }).join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager_->downloadState().count(model.id) == 0; }))
        << "the model no longer shows as downloading";
    EXPECT_EQ(manager_->downloadFailure(model.id), QStringLiteral("The network connection was lost."));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts_->shown().size() == 1; }));
    EXPECT_EQ(alerts_->shown().back().request.messageText,
              QStringLiteral("Error downloading Standard Turbo (English) model"));
    EXPECT_FALSE(manager_->isDownloaded(model));

    manager_->downloadModel(model);
    // The cleared entry is what lets this second call through; an entry left at 0.4 would have
    // refused it.
    EXPECT_EQ(engine->calls.size(), 2u) << "a new attempt reaches the engine";
}

// Uses a recording client in place of the server, because the timeout is a property of the request
// that a server does not see.
TEST(ModelDownloadRequests, ProbeAndTransferAsk60SecondsAndTheProbeIsAHead) {
    auto http = std::make_shared<RecordingHttpClient>();
    HttpResponse found;
    found.status = 200;
    // The replies are queued in the order of the requests: an empty 200 for the probe first, then
    // the model body for the transfer.
    http->queueResponse(found);
    HttpResponse file;
    file.status = 200;
    file.body = modelFileBody(Model::baseEn());
    http->queueResponse(file);
    ModelManager manager(http);
    Model model = Model::baseEn();
    model.hostURL = QStringLiteral("https://hub.example/base.en.bin?download=true");
    manager.downloadModel(model);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return manager.isDownloaded(model); }));
    ASSERT_EQ(http->requests().size(), 2u);
    EXPECT_EQ(http->requests()[0].method, QByteArray("HEAD"));
    EXPECT_EQ(http->requests()[1].method, QByteArray("GET"));
    EXPECT_EQ(http->requests()[1].url, QUrl(*model.hostURL));
    for (const HttpRequest& request : http->requests()) {
        EXPECT_EQ(request.timeout, std::chrono::milliseconds(60000));
    }
    QFile stored(model.localURL());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll() == modelFileBody(Model::baseEn()));
    // The support folder is shared with other tests and this one has no fixture to empty it, so
    // the model is removed here.
    manager.deleteModel(model);
}

// Times are in milliseconds and the gap is 500. After the first report at 1'000'000 the one 499 ms
// later is dropped, but the finished one at that same time passes and restarts the interval. The
// report at 1'000'600 is 600 ms after the first but only 101 ms after the finished one, so it is
// dropped. At 1'000'999 exactly 500 ms have gone by, which is enough.
TEST(ProgressGate, PassesTheFirstReportThinsTheRestAndAlwaysTheFinishedOne) {
    ProgressGate gate(500);
    EXPECT_TRUE(gate.pass(1'000'000, false));
    EXPECT_FALSE(gate.pass(1'000'499, false));
    EXPECT_TRUE(gate.pass(1'000'499, true));
    EXPECT_FALSE(gate.pass(1'000'600, false));
    EXPECT_TRUE(gate.pass(1'000'999, false));
}

} // namespace
