/*
 * Sends transcription requests through the real HTTP client to a local fixture server, then checks
 * both what the server received and what the caller gets back. The uploaded form is compared byte
 * for byte with one built here, using the boundary read from the request. Answers are scripted per
 * test, from complete and sparse JSON to error statuses, oversized bodies and a connection that
 * breaks off. The server must be running before its address is written to the settings, which is
 * where the client's requests are directed.
 */
#include "Speech/OpenAITranscription.h"

#include "Core/WavEncoding.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Speech/CloudSpeechSettings.h"
#include "support/BackgroundCall.h"
#include "support/FixtureHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Reply = FixtureHttpServer::Reply;

const QByteArray target = "/v1/audio/transcriptions";

// The form exactly as the service must receive it, for a given boundary.
QByteArray expectedForm(const QByteArray& boundary, const std::vector<float>& samples,
                        const QByteArray& prompt, const QByteArray& language) {
    // Every part starts with this delimiter, and the same delimiter followed by two more dashes
    // closes the form.
    const QByteArray dash = "--" + boundary;
    const auto field = [&](const QByteArray& name, const QByteArray& value) {
        return dash + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // The order of the parts counts, because the result is compared with the request body as a
    // whole. The audio is encoded by the same function the application provides, so this test
    // covers the form around it and not the WAV format.
    return dash + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n" +
           "Content-Type: audio/wav\r\n\r\n" + createWAVData(samples) + "\r\n" + field("prompt", prompt) +
           field("language", language) + field("timestamp_granularities[]", "segment") +
           field("model", "whisper-1") + field("response_format", "verbose_json") + dash + "--\r\n";
}

// Any other content type gives an empty boundary, which the caller treats as a failure before it
// builds the expected form.
QByteArray boundaryOf(const QByteArray& contentType) {
    const QByteArray prefix = "multipart/form-data; boundary=";
    return contentType.startsWith(prefix) ? contentType.mid(prefix.size()) : QByteArray();
}

class OpenAITranscriptionTest : public testing::Test {
protected:
    void SetUp() override {
        // The base address is only meaningful once the server has started, so a failed start ends
        // the set-up here.
        ASSERT_TRUE(server_.start());
        CloudSpeechSettings::transcriptionServiceAddress.write(server_.baseUrl());
    }
    // The address written in SetUp belongs to a server that disappears with this fixture, so the
    // setting must not be left pointing at it.
    void TearDown() override { TestEnvironment::keepAddressesLocal(); }

    Result<Transcript, QString> transcribe(const std::vector<float>& samples, bool diarize,
                                           const QStringList& vocabulary) {
        auto result = runInBackground([&] {
            return client_.transcribeAudioSamplesOpenAI(samples, QStringLiteral("it"), diarize,
                                                        QStringLiteral("sk-test"), vocabulary);
        });
        // A call that does not finish in time has no result. Turning that into an ordinary error
        // lets each test report it like any other failure.
        return result ? *result : Result<Transcript, QString>(fail(QStringLiteral("timed out")));
    }

    FixtureHttpServer server_;
    HttpUploadSpeechClient client_{std::make_shared<QtHttpClient>()};
};

TEST_F(OpenAITranscriptionTest, UploadsTheSixPartFormWithTheBearerKey) {
    server_.setReply("POST", target,
                     Reply::text(200, R"({"text":"ciao","segments":[]})", "application/json"));
    struct Case {
        const char* name;
        QStringList vocabulary;
        bool diarize;
        QByteArray prompt;
    };
    const std::vector<Case> cases{
        {"no words, empty prompt part", {}, false, ""},
        {"words joined by comma and space", {"a", "b", "c"}, true, "a, b, c"},
        {"diarize changes nothing", {"a", "b", "c"}, false, "a, b, c"},
    };
    const std::vector<float> samples{0.25f, -0.25f, 1.0f};
    QList<QByteArray> bodiesWithoutBoundary;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = transcribe(samples, c.diarize, c.vocabulary);
        ASSERT_TRUE(result) << result.error().toStdString();
        const auto request = server_.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, target);
        EXPECT_EQ(request.header("Authorization"), "Bearer sk-test");
        const QByteArray boundary = boundaryOf(request.header("Content-Type"));
        ASSERT_FALSE(boundary.isEmpty()) << request.header("Content-Type").toStdString();
        EXPECT_EQ(request.body, expectedForm(boundary, samples, c.prompt, "it"));
        // Each request has a boundary of its own, so two bodies can be compared only after it is
        // replaced by a fixed letter.
        bodiesWithoutBoundary << QByteArray(request.body).replace(boundary, "B");
    }
    // These two cases share their vocabulary and differ only in the diarize flag, so equal bodies
    // show that the flag does not reach the service.
    EXPECT_EQ(bodiesWithoutBoundary[1], bodiesWithoutBoundary[2]);
}

TEST_F(OpenAITranscriptionTest, ReadsTheVerboseAnswerLeniently) {
    struct Case {
        const char* name;
        QByteArray body;
        Transcript expected;
    };
    // Only the text and the segments with their times are taken over; other fields such as id and
    // language are ignored. A missing time becomes 0, missing segments become an empty list, and a
    // body that is not JSON yields an empty transcript with status 200 and not an error.
    const std::vector<Case> cases{
        {"segments keep their spaces",
         R"({"text":" Hello there.","language":"english","segments":[{"id":0,"text":" Hello","start":0.0,"end":0.8},{"text":" there.","start":0.8,"end":1.5}]})",
         {QStringLiteral(" Hello there."),
          {{QStringLiteral(" Hello"), 0.0f, 0.8f, std::nullopt, std::nullopt},
           {QStringLiteral(" there."), 0.8f, 1.5f, std::nullopt, std::nullopt}}}},
        {"missing times read 0",
         R"({"text":"x","segments":[{"text":"x"}]})",
         {QStringLiteral("x"), {{QStringLiteral("x"), 0.0f, 0.0f, std::nullopt, std::nullopt}}}},
        {"no segments", R"({"text":"only text"})", {QStringLiteral("only text"), {}}},
        {"not JSON", "plain words", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.setReply("POST", target, Reply::text(200, c.body, "application/json"));
        const auto result = transcribe({0.1f}, false, {});
        ASSERT_TRUE(result) << result.error().toStdString();
        EXPECT_EQ(result.value(), c.expected);
    }
}

TEST_F(OpenAITranscriptionTest, ErrorStatusesAndTransportFailuresFailAndAreLogged) {
    {
        LogCapture log;
        server_.setReply(
            "POST", target,
            Reply::text(
                401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})",
                "application/json"));
        const auto result = transcribe({0.1f}, false, {});
        ASSERT_FALSE(result);
        // The reason is taken from the message inside the JSON error object and put after the
        // status.
        EXPECT_EQ(result.error(), QStringLiteral("HTTP status 401: Incorrect API key provided"));
        EXPECT_TRUE(
            log.contains(QStringLiteral("Error during upload: HTTP status 401: Incorrect API key provided")));
    }
    {
        // A reason of any length is shown by its start.
        server_.setReply("POST", target,
                         Reply::text(400, "{\"error\":{\"message\":\"" + QByteArray(3000, 'r') + "\"}}",
                                     "application/json"));
        const auto result = transcribe({0.1f}, false, {});
        ASSERT_FALSE(result);
        // The reason is cut to its first 200 characters, followed by its full length, so a
        // 3000-character message cannot flood the log or the display.
        EXPECT_EQ(result.error(), QStringLiteral("HTTP status 400: ") + QString(200, u'r') +
                                      QStringLiteral("… (3000 characters)"));
    }
    {
        // One byte above the limit is the smallest answer that must be refused.
        Reply large = Reply::generated(maximumSpeechAnswerBytes + 1, "{\"text\":\"");
        server_.setReply("POST", target, large);
        const auto result = transcribe({0.1f}, false, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(),
                  QStringLiteral("The service's answer is larger than 32 MB, the most this request reads."));
    }
    {
        // This body is not JSON and holds no message to extract, so the error consists of the
        // status alone.
        server_.setReply("POST", target, Reply::text(503, "busy"));
        const auto result = transcribe({0.1f}, false, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), QStringLiteral("HTTP status 503"));
    }
    {
        // The connection closes before the announced body has arrived.
        Reply cut = Reply::text(200, R"({"text":"partial answer that never ends"})", "application/json");
        // Only five bytes are sent although the headers announce the full body. The wording of the
        // resulting error comes from the network layer, so the test checks only the start of the
        // log line.
        cut.closeAfterBytes = 5;
        server_.setReply("POST", target, cut);
        LogCapture log;
        const auto result = transcribe({0.1f}, false, {});
        ASSERT_FALSE(result);
        bool logged = false;
        for (const QString& line : log.lines()) {
            logged = logged || line.startsWith(QStringLiteral("Error during upload: "));
        }
        EXPECT_TRUE(logged) << log.lines().join(u'\n').toStdString();
    }
}

// A raw quote would end the name early and a raw line break would start a new header line, so they
// are written as %22, %0D and %0A. Passing a boundary makes the body predictable, while forms
// created without one must each get a different boundary.
TEST(OpenAITranscription, TheFormEscapesQuotesInNames) {
    MultipartForm form("XYZ");
    form.addField(QStringLiteral("a\"b\r\nc"), "v");
    EXPECT_EQ(form.body(),
              "--XYZ\r\nContent-Disposition: form-data; name=\"a%22b%0D%0Ac\"\r\n\r\nv\r\n--XYZ--\r\n");
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=XYZ");
    EXPECT_NE(MultipartForm().boundary(), MultipartForm().boundary());
}

} // namespace
