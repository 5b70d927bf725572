/*
 * Exercises the HTTP client against a local fixture server that gives scripted replies and records
 * the requests it gets. Whole answers, streamed answers and downloads follow one pattern: start
 * the call, hold its task, and run the event loop until the completion callback has filled an
 * optional. A status from the server, even 404 or 500, counts as an answer, while transport
 * failures carry an errorDescription and cancelled calls are flagged as well. Downloads are also
 * judged by what they leave in the temporary folder.
 */
#include "Platform/linux/network/QtHttpClient.h"

#include "support/FixtureHttpServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Reply = FixtureHttpServer::Reply;

class QtHttpClientTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.start()); }

    QUrl address(const char* target) const { return QUrl(server_.baseUrl() + QString::fromLatin1(target)); }

    // Turns the asynchronous send into a call that returns its response. The local task is held
    // until the wait is over; a timeout is recorded as a failure and gives an empty response.
    HttpResponse sendAndWait(const HttpRequest& request) {
        std::optional<HttpResponse> response;
        auto task = client_.send(request, [&](const HttpResponse& r) { response = r; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return response.has_value(); }));
        return response.value_or(HttpResponse{});
    }

    // Collects what a running download reports. It lives on the heap because the callbacks write
    // to it by address.
    struct Download {
        std::optional<HttpDownloadResult> result;
        std::vector<std::pair<qint64, qint64>> progress;
        std::shared_ptr<HttpTask> task;
    };

    std::unique_ptr<Download> startDownload(const char* target) {
        auto download = std::make_unique<Download>();
        HttpRequest request;
        request.url = address(target);
        // The address stays the same when the unique_ptr passes to the caller, who must keep the
        // object alive until the result has arrived.
        Download* raw = download.get();
        download->task = client_.download(
            request, folder_.path(),
            [raw](qint64 written, qint64 expected) { raw->progress.emplace_back(written, expected); },
            [raw](const HttpDownloadResult& result) { raw->result = result; });
        return download;
    }

    void waitFor(const Download& download) {
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return download.result.has_value(); },
                                               std::chrono::seconds(20)));
    }

    // Hidden entries count too: a download's file name starts with a dot, so a plain listing would
    // look empty with a file left behind.
    QStringList folderEntries() const {
        return QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order, so the client is gone before the server it talks to.
    FixtureHttpServer server_;
    QtHttpClient client_;
    QTemporaryDir folder_;
};

TEST_F(QtHttpClientTest, SendsTheExactRequestAndTreatsStatusesAsAnswers) {
    // The escaped %20 has to reach the server as written, neither decoded nor escaped a second
    // time.
    server_.setReply("POST", "/v1/items?q=a%20b", Reply::text(201, R"({"ok":true})", "application/json"));
    HttpRequest request;
    request.url = address("/v1/items?q=a%20b");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}, {"X-Trace", "7"}};
    request.body = R"({"text":"hi"})";
    const HttpResponse created = sendAndWait(request);
    EXPECT_EQ(created.status, 201);
    EXPECT_TRUE(created.isSuccess());
    EXPECT_EQ(created.body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(created.header("content-type"), QByteArray("application/json"));

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].target, QByteArray("/v1/items?q=a%20b"));
    EXPECT_EQ(requests[0].header("X-Trace"), QByteArray("7"));
    EXPECT_EQ(requests[0].body, QByteArray(R"({"text":"hi"})"));

    // No reply is set for this target, which the server answers with 404.
    request.url = address("/missing");
    request.method = "GET";
    const HttpResponse missing = sendAndWait(request);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.errorDescription) << "a status is an answer, not a transport failure";
    EXPECT_FALSE(missing.isSuccess());
}

TEST_F(QtHttpClientTest, HeadGetsTheHeadersOnlyAndFollowsRedirects) {
    server_.setReply("GET", "/model.bin", Reply::generated(1024 * 1024));
    server_.setReply("HEAD", "/moved", Reply::redirect(302, "/model.bin"));
    HttpRequest request;
    request.url = address("/moved");
    request.method = "HEAD";
    const HttpResponse response = sendAndWait(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(response.errorDescription);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(response.header("Content-Length"), QByteArray("1048576"));
    // Counting HEAD requests at the new address shows that the redirect was followed with the same
    // method and did not turn into a GET.
    EXPECT_EQ(server_.requestCount("HEAD", "/model.bin"), 1);

    // When redirects are not followed, the 302 itself is the answer.
    request.redirects = HttpRequest::Redirects::none;
    EXPECT_EQ(sendAndWait(request).status, 302);
}

TEST_F(QtHttpClientTest, UnreachableServerIsATransportFailure) {
    HttpRequest request;
    // Counts on nothing listening at port 1 of the loopback address. Without a connection there is
    // no HTTP status, so status stays 0.
    request.url = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    const HttpResponse response = sendAndWait(request);
    EXPECT_EQ(response.status, 0);
    ASSERT_TRUE(response.errorDescription);
    EXPECT_FALSE(response.cancelled);
}

TEST_F(QtHttpClientTest, StreamDeliversEveryByteInOrder) {
    // 3145733 bytes: the odd five at the end show whether a last, partly filled chunk is delivered
    // too.
    const QByteArray body = FixtureHttpServer::generatedBody(3 * 1024 * 1024 + 5);
    server_.setReply("GET", "/stream", Reply::generated(body.size()));
    HttpRequest request;
    request.url = address("/stream");
    request.maximumBodyBytes = body.size(); // a body of exactly the bound is read whole
    QByteArray received;
    std::optional<HttpResponse> done;
    auto task = client_.stream(
        request, [&](const QByteArray& chunk) { received += chunk; },
        [&](const HttpResponse& r) { done = r; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done.has_value(); }));
    EXPECT_TRUE(done->isSuccess());
    // The chunks went to the callback alone; the final response does not repeat them.
    EXPECT_TRUE(done->body.isEmpty());
    EXPECT_EQ(received, body);
}

// An answer larger than its request takes fails at once, whether it announces its length or not,
// and what was read of it is not handed on.
TEST_F(QtHttpClientTest, AnAnswerPastItsBoundFailsAndIsNotHandedOn) {
    // 262144 bytes, which the error text below calls 256 kB, so its kB is 1024 bytes.
    constexpr qint64 bound = 256 * 1024;
    Reply unannounced = Reply::generated(4 * bound);
    // With no length announced the body ends when the connection closes, so the client can notice
    // the excess only by counting what arrives.
    unannounced.announcedLength = std::optional<qint64>();
    struct Case {
        const char* name;
        Reply reply;
        // True when the answer fits the bound; each expectation in the loop follows from it.
        bool passes;
    };
    const std::vector<Case> cases{
        {"exactly the bound", Reply::generated(bound), true},
        {"one byte more, announced", Reply::generated(bound + 1), false},
        {"far more, announced", Reply::generated(64 * bound), false},
        {"far more, ended by the close", unannounced, false},
        {"an error status past the bound", Reply::text(500, QByteArray(bound + 1, 'e')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.setReply("GET", "/answer", c.reply);
        HttpRequest request;
        request.url = address("/answer");
        request.maximumBodyBytes = bound;

        // Every case goes through send() and then stream(), which must agree on bodyTooLarge and
        // on the presence of an error.
        const HttpResponse sent = sendAndWait(request);
        EXPECT_EQ(sent.bodyTooLarge, !c.passes);
        EXPECT_EQ(sent.errorDescription.has_value(), !c.passes);
        // Past the bound the body is dropped whole, not cut to 262144 bytes.
        EXPECT_EQ(sent.body.size(), c.passes ? bound : 0);
        if (!c.passes) {
            EXPECT_EQ(sent.errorDescription.value_or(QString()).toStdString(),
                      "The service's answer is larger than 256 kB, the most this request reads.");
            EXPECT_FALSE(sent.cancelled);
        }

        qint64 streamed = 0;
        std::optional<HttpResponse> done;
        auto task = client_.stream(
            request, [&](const QByteArray& chunk) { streamed += chunk.size(); },
            [&](const HttpResponse& r) { done = r; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done.has_value(); }));
        EXPECT_EQ(done->bodyTooLarge, !c.passes);
        EXPECT_EQ(done->errorDescription.has_value(), !c.passes);
        // A stream may have passed on some chunks before the excess showed, so failing cases are
        // held only to the bound: of the unannounced 1048576 bytes at most 262144 may come
        // through.
        EXPECT_LE(streamed, bound);
        if (c.passes) {
            EXPECT_EQ(streamed, bound);
        }
    }

    // A HEAD answer announces the length of what a GET would get, and sends none of it.
    server_.setReply("HEAD", "/large", Reply::generated(64 * bound));
    HttpRequest head;
    head.url = address("/large");
    head.method = "HEAD";
    head.maximumBodyBytes = bound;
    const HttpResponse probed = sendAndWait(head);
    EXPECT_TRUE(probed.isSuccess()) << probed.errorDescription.value_or(QString()).toStdString();
    // 16777216 is announced, 64 times the bound, and still accepted, since the bound applies to
    // bytes read and a HEAD answer has none.
    EXPECT_EQ(probed.header("content-length"), QByteArray::number(64 * bound));
}

TEST_F(QtHttpClientTest, DownloadWritesTheWholeBodyWithProgressAfterARedirect) {
    const qint64 size = 5 * 1024 * 1024 + 3;
    server_.setReply("GET", "/start", Reply::redirect(302, "/files/model.bin"));
    server_.setReply("GET", "/files/model.bin", Reply::generated(size));
    auto download = startDownload("/start");
    waitFor(*download);

    const HttpDownloadResult& result = *download->result;
    ASSERT_TRUE(result.response.isSuccess())
        << result.response.errorDescription.value_or(QString()).toStdString();
    // The path is set only for a complete download; the failure tests below expect it empty.
    ASSERT_TRUE(result.filePath);
    EXPECT_TRUE(QFileInfo(*result.filePath).fileName().startsWith(u'.')) << "hidden until moved into place";
    EXPECT_EQ(QFileInfo(*result.filePath).absolutePath(), QFileInfo(folder_.path()).absoluteFilePath());
    QFile file(*result.filePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == FixtureHttpServer::generatedBody(size));
    // Names the address the redirect led to, not the one asked for.
    EXPECT_EQ(result.response.finalUrl, address("/files/model.bin"));

    ASSERT_FALSE(download->progress.empty());
    // The last report has to be the full pair (5242883, 5242883), bytes written and bytes
    // expected.
    EXPECT_EQ(download->progress.back(), std::make_pair(size, size));
    // Each report must exceed the one before; a repeated or falling count fails.
    for (size_t index = 1; index < download->progress.size(); ++index) {
        EXPECT_GT(download->progress[index].first, download->progress[index - 1].first);
    }
    // Asking for identity rules out compression, so the announced length and the bytes on disk
    // measure the same thing.
    EXPECT_EQ(server_.requests().back().header("Accept-Encoding"), QByteArray("identity"));
}

TEST_F(QtHttpClientTest, FailedDownloadsLeaveNoFile) {
    // The connection closes after 1 MiB of a 2 MiB body. The status is still 200, so only the
    // missing bytes give the failure away.
    Reply truncated = Reply::generated(2 * 1024 * 1024);
    truncated.closeAfterBytes = 1024 * 1024;
    Reply noLengthTruncated = Reply::generated(64 * 1024);
    struct Case {
        const char* target;
        Reply reply;
        int status;
        // Expected only where the body broke off; the 404 and 500 pages arrive complete and are
        // plain answers.
        bool transportError;
    };
    const Case cases[] = {
        {"/404", Reply::text(404, "<html>gone</html>", "text/html"), 404, false},
        {"/500", Reply::text(500, "<html><body>Internal error</body></html>", "text/html"), 500, false},
        {"/truncated", truncated, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        server_.setReply("GET", c.target, c.reply);
        auto download = startDownload(c.target);
        waitFor(*download);
        const HttpDownloadResult& result = *download->result;
        // An error page must not be taken for the requested file, so it goes into the response's
        // body and no path is given.
        EXPECT_FALSE(result.filePath);
        EXPECT_FALSE(result.response.isSuccess());
        EXPECT_EQ(result.response.status, c.status);
        EXPECT_EQ(result.response.errorDescription.has_value(), c.transportError);
        if (c.status >= 400) {
            EXPECT_EQ(result.response.body, c.reply.body) << "the error page is kept for diagnostics";
        }
        // Polled, so the folder may become empty a little after the completion callback.
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return folderEntries().isEmpty(); }))
            << folderEntries().join(u' ').toStdString();
    }
}

TEST_F(QtHttpClientTest, CancelStopsADownloadAndRemovesThePartialFile) {
    Reply held = Reply::generated(4 * 1024 * 1024);
    // The server stops after 1 MiB of 4, so the download cannot finish on its own before cancel()
    // is called.
    held.holdAfterBytes = 1024 * 1024;
    server_.setReply("GET", "/slow", held);
    auto download = startDownload("/slow");
    // Waiting until 1 MiB is reported makes sure there is partial data to clean up.
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return !download->progress.empty() && download->progress.back().first >= 1024 * 1024; }));
    download->task->cancel();
    waitFor(*download);
    EXPECT_TRUE(download->result->response.cancelled);
    EXPECT_FALSE(download->result->filePath);
    // Checked without polling: the partial file must be gone by the time the cancelled result is
    // delivered.
    EXPECT_TRUE(folderEntries().isEmpty());
    download->task->cancel(); // no effect once done
}

TEST_F(QtHttpClientTest, ShutDownCancelsWhatRunsAndRefusesWhatComesLater) {
    Reply unanswered = Reply::text(200, "late", "text/plain");
    // A reply held back for five minutes keeps both calls open until shutDown() ends them.
    unanswered.delay = std::chrono::minutes(5);
    server_.setReply("POST", "/v1/listen", unanswered);
    HttpRequest request;
    request.method = "POST";
    request.url = address("/v1/listen");
    request.body = "audio";
    std::optional<HttpResponse> sent;
    std::optional<HttpResponse> streamed;
    auto sending = client_.send(request, [&](const HttpResponse& r) { sent = r; });
    auto streaming = client_.stream(
        request, [](const QByteArray&) {}, [&](const HttpResponse& r) { streamed = r; });
    // Both requests must have reached the server before the shutdown, or the final count of 2
    // could not show that later calls send nothing.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return server_.requests().size() == 2; }));

    client_.shutDown();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return sent && streamed; }));
    for (const HttpResponse& response : {*sent, *streamed}) {
        // A cancelled call has an error description as well, so this flag is what tells it from a
        // transport failure.
        EXPECT_TRUE(response.cancelled);
        EXPECT_TRUE(response.errorDescription);
    }

    std::optional<HttpResponse> later;
    // A refused call still reports through its callback, but from the event loop, so a caller
    // never sees its callback run before send() has returned.
    auto refused = client_.send(request, [&](const HttpResponse& r) { later = r; });
    EXPECT_FALSE(later) << "never completes inside the call";
    auto download = startDownload("/v1/listen");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return later && download->result; }));
    EXPECT_TRUE(later->cancelled);
    EXPECT_TRUE(download->result->response.cancelled);
    EXPECT_FALSE(download->result->filePath);
    EXPECT_EQ(server_.requests().size(), 2u) << "nothing more was sent";
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(QtHttpClientTest, DownloadIntoAMissingFolderFailsLater) {
    HttpRequest request;
    request.url = address("/x");
    std::optional<HttpDownloadResult> result;
    // Neither folder level exists, and the call must fail without creating them or sending a
    // request. The null progress callback shows that progress reports are optional.
    auto task = client_.download(request, folder_.path() + QStringLiteral("/missing/deeper"), nullptr,
                                 [&](const HttpDownloadResult& r) { result = r; });
    EXPECT_FALSE(result) << "never completes inside the call";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->response.errorDescription);
    EXPECT_TRUE(server_.requests().empty());
}

} // namespace
