/*
 * Runs the model downloader against queued HTTP answers and checks the folder, the file and the
 * requests that result. A small model fixture serves as a body that passes for a real model, while
 * a 404 and an HTML page stand for answers that must leave nothing behind. `run` starts one
 * download and waits for its completion callback, gathering progress on the way. Answers are used
 * in the order they were queued, so the downloads have to follow that order.
 */
#include "Speech/ax/AxHubModelDownloader.h"

#include "Models/ModelSources.h"
#include "support/RecordingHttpClient.h"
#include "support/TestEnvironment.h"
#include "support/WhisperModelFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

HttpResponse ok(QByteArray body) {
    HttpResponse response;
    response.status = 200;
    response.body = std::move(body);
    return response;
}

// Writes the fixture to disk and reads it back as bytes. The expectations do not stop the
// function, so a failed write shows up as a test failure here and probably as a refused model
// later.
QByteArray fixtureModel() {
    const QString path = QDir::homePath() + QStringLiteral("/fixture-model.bin");
    EXPECT_TRUE(WhisperModelFixture::write(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

struct Outcome {
    // Empty until the completion callback has run, then holding either the folder or an error
    // text. Tests therefore dereference it first and check the Result inside for success.
    std::optional<Result<QString, QString>> folder;
    std::vector<std::pair<double, bool>> progress;
};

// Makes the asynchronous download look synchronous. The callbacks write into the local `outcome`
// by reference, so it has to stay alive until the completion has arrived.
Outcome run(AxHubModelDownloader& downloader, const QString& variant, const QString& base,
            const QString& repository = ModelSources::coreMLModelRepository) {
    Outcome outcome;
    downloader.download(
        variant, base, repository,
        [&](double fraction, bool finished) {
            outcome.progress.push_back({fraction, finished});
        },
        [&](const Result<QString, QString>& folder) { outcome.folder = folder; });
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.folder.has_value(); }));
    return outcome;
}

TEST(AxHubModelDownloader, PlacesTheWhisperCppFileOfTheVariantInTheModelFolder) {
    // Written before the download starts, since the expected request address below begins with
    // this value.
    ModelSourceKeys::modelHubAddress.write(QStringLiteral("http://127.0.0.1:9/hub"));
    auto client = std::make_shared<RecordingHttpClient>();
    client->queueResponse(ok(fixtureModel()));
    AxHubModelDownloader downloader(client);
    const QString base = QDir::homePath() + QStringLiteral("/support");
    // The variant and the file differ here: the folder keeps the full name `large-v2_turbo`, while
    // the file requested and stored is `ggml-large-v2.bin`, without the `_turbo` ending.
    const Outcome outcome = run(downloader, QStringLiteral("large-v2_turbo"), base);
    ASSERT_TRUE(*outcome.folder) << outcome.folder->error().toStdString();
    const QString folder =
        base + QStringLiteral("/models/parlavinetto/whisper-coreml/openai_whisper-large-v2_turbo");
    EXPECT_EQ(outcome.folder->value(), folder);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/ggml-large-v2.bin")));
    ASSERT_EQ(client->requests().size(), 1u);
    EXPECT_EQ(
        client->requests()[0].url.toString(),
        QStringLiteral(
            "http://127.0.0.1:9/hub/ggerganov/whisper.cpp/resolve/main/ggml-large-v2.bin?download=true"));
    ASSERT_FALSE(outcome.progress.empty());
    // Earlier reports may vary in number and value. What counts is that the last one says complete
    // and finished.
    EXPECT_EQ(outcome.progress.back(), (std::pair<double, bool>{1.0, true}));
}

TEST(AxHubModelDownloader, TheModelFolderAppearsOnlyWithItsWholeFile) {
    // A folder on disk is a downloaded model to the model manager, also after a restart.
    auto client = std::make_shared<RecordingHttpClient>();
    client->queueResponse(ok(fixtureModel()));
    AxHubModelDownloader downloader(client);
    const QString base = QDir::homePath() + QStringLiteral("/pending");
    const QString folder = base + QStringLiteral("/models/parlavinetto/whisper-coreml/openai_whisper-base");
    std::optional<Result<QString, QString>> done;
    // The empty progress callback also shows that a caller may leave it out.
    downloader.download(QStringLiteral("base"), base, ModelSources::coreMLModelRepository, {},
                        [&](const Result<QString, QString>& result) { done = result; });
    // Checked before the test waits and lets events run, so the answer has not been placed yet.
    EXPECT_FALSE(QDir(folder).exists()) << "the download is still running";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done.has_value(); }));
    ASSERT_TRUE(*done) << done->error().toStdString();
    // Hidden files are listed as well, so a leftover partial or temporary file in the folder would
    // fail the comparison.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ggml-base.bin")});
}

TEST(AxHubModelDownloader, FailuresLeaveNoFolderAndNoFile) {
    auto client = std::make_shared<RecordingHttpClient>();
    HttpResponse missing;
    missing.status = 404;
    // The first run receives the 404. The second receives status 200 with a page for a body, so
    // success at the HTTP level is not enough to keep it.
    client->queueResponse(missing);
    client->queueResponse(ok("<html>not a model</html>"));
    AxHubModelDownloader downloader(client);
    const QString base = QDir::homePath() + QStringLiteral("/failing");
    const QString folder =
        base + QStringLiteral("/models/parlavinetto/whisper-coreml/openai_whisper-small.en");

    Outcome outcome = run(downloader, QStringLiteral("small.en"), base);
    ASSERT_FALSE(*outcome.folder);
    EXPECT_EQ(outcome.folder->error(), QStringLiteral("The server answered 404"));
    EXPECT_FALSE(QDir(folder).exists());

    outcome = run(downloader, QStringLiteral("small.en"), base);
    ASSERT_FALSE(*outcome.folder);
    EXPECT_FALSE(QDir(folder).exists()) << "an answer that is no model is not kept";

    // A parent path, a slash and an empty name would each lead to a folder other than one directly
    // named after a variant.
    for (const QString& variant : {QStringLiteral("../x"), QStringLiteral("a/b"), QString()}) {
        outcome = run(downloader, variant, base);
        EXPECT_FALSE(*outcome.folder) << variant.toStdString();
    }
    outcome = run(downloader, QStringLiteral("small"), base, QStringLiteral("../escape"));
    EXPECT_FALSE(*outcome.folder);
    // Two requests belong to the two runs above. The three bad variants and the bad repository add
    // none, although no answers were queued for them.
    EXPECT_EQ(client->requests().size(), 2u) << "bad names are refused before any request";
}

} // namespace
