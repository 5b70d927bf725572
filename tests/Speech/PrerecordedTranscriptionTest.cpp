/*
 * Checks the cloud speech code from the outgoing request to the decoded transcript. The fixture
 * points the service address at a local HTTP server, and transcribe runs the blocking client off
 * the main thread; tests then inspect the request the server received and the Transcript or error
 * text that came back. Further tests call the request builders, the decoder and the key reader
 * directly. The address is a shared setting, so it must be set before a call and put back after
 * each fixture test.
 */
#include "Speech/PrerecordedTranscription.h"

#include "Core/WavEncoding.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "Speech/CloudSpeechSettings.h"
#include "Speech/DeepgramResponse.h"
#include "Speech/OpenAITranscription.h"
#include "Speech/StreamingResult.h"
#include "support/BackgroundCall.h"
#include "support/FixtureHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Reply = FixtureHttpServer::Reply;

// Compared as part of the whole request target, so the order of these parameters matters as much
// as their values.
const QByteArray basicQuery =
    "encoding=linear16&punctuate=true&paragraphs=true&numerals=true&smart_format=true";

// Each word covers a different gap: the first is complete and has a speaker, the second has no
// confidence key, the third has a null one. The transcript differs from the joined punctuated
// words and a second alternative follows, so a test can tell which part was read.
const QByteArray answer = R"({
  "metadata": {"request_id": "x"},
  "results": {"channels": [{"alternatives": [{
    "transcript": "hello world, again",
    "confidence": 0.9,
    "words": [
      {"word": "hello", "start": 0.1, "end": 0.5, "confidence": 0.98, "punctuated_word": "Hello", "speaker": 1},
      {"word": "world", "start": 0.6, "end": 1.0, "punctuated_word": "world,"},
      {"word": "again", "start": 1.1, "end": 1.4, "confidence": null, "punctuated_word": "again."}
    ]}, {"transcript": "second alternative", "words": []}]}]}
})";

class PrerecordedTranscriptionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        CloudSpeechSettings::speechServiceAddress.write(server_.baseUrl());
    }
    // The address setting outlives the fixture, whose server is gone after the test; left as it
    // is, it would send later tests to a dead port.
    void TearDown() override { TestEnvironment::keepAddressesLocal(); }

    // The client refuses to wait on the main thread, so the call is made in the background.
    // Failure has two layers: no result in time, turned into the error "timed out" here, and the
    // client's own error, passed through unchanged.
    Result<Transcript, QString> transcribe(const std::vector<float>& samples, const QString& language,
                                           bool diarize, const std::optional<QString>& model,
                                           const QStringList& keywords) {
        auto result = runInBackground([&] {
            return client_.transcribeAudioSamplesDeepgram(samples, language, diarize, model, keywords,
                                                          QStringLiteral("secret-key"));
        });
        if (!result) {
            return fail(QStringLiteral("timed out"));
        }
        return *result;
    }

    FixtureHttpServer server_;
    HttpPrerecordedSpeechClient client_{std::make_shared<QtHttpClient>()};
};

TEST_F(PrerecordedTranscriptionTest, PostsTheWavFileWithTheQueryInItsOrderAndTheKeyInTheHeader) {
    struct Case {
        const char* name;
        bool diarize;
        std::optional<QString> model;
        QStringList keywords;
        QByteArray query;
    };
    // Keywords are percent-encoded as UTF-8, so ë becomes %C3%AB. In the last case the space, &,
    // =, # and + become %20, %26, %3D, %23 and %2B; left bare, the & would end the keyword and
    // start a second model parameter. The literal is split in the middle of %23, and its two
    // halves join into %20%231.
    const std::vector<Case> cases{
        {"plain", false, std::nullopt, {}, basicQuery + "&language=en"},
        {"diarize right after language", true, std::nullopt, {}, basicQuery + "&language=en&diarize=true"},
        {"model then keywords in order",
         false,
         QStringLiteral("nova-2"),
         {QStringLiteral("Zoë"), QStringLiteral("b"), QStringLiteral("c")},
         basicQuery + "&language=en&model=nova-2&keywords=Zo%C3%AB&keywords=b&keywords=c"},
        {"hostile keyword stays one value",
         true,
         QStringLiteral("whisper-large"),
         {QStringLiteral("New York&model=evil #1+2=3")},
         basicQuery + "&language=en&diarize=true&model=whisper-large&keywords=New%20York%26model%3Devil%20%"
                      "231%2B2%3D3"},
    };
    // -1.5 is beyond full scale. The expected body comes from the same createWAVData, so the
    // comparison shows that its output is sent unchanged, not how it encodes.
    const std::vector<float> samples{0.5f, -1.5f, 0.0f};
    int served = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.setReply("POST", "/v1/listen?" + c.query, Reply::text(200, answer, "application/json"));
        const auto result = transcribe(samples, QStringLiteral("en"), c.diarize, c.model, c.keywords);
        ASSERT_TRUE(result) << result.error().toStdString();
        const auto requests = server_.requests();
        // The server's list grows across the cases, so the count must rise by exactly one each
        // time; a repeated request would fail here.
        ASSERT_EQ(int(requests.size()), ++served);
        const auto& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/listen?" + c.query);
        EXPECT_EQ(request.header("Authorization"), "Token secret-key");
        EXPECT_EQ(request.header("Content-Type"),
                  "audio/raw;encoding=signed-integer;bits=16;rate=16000;channels=1");
        EXPECT_EQ(request.body, createWAVData(samples));
    }
}

// Having no samples is not treated as an error: a request goes out whose body is the header alone,
// and an answer without channels decodes to an empty Transcript.
TEST_F(PrerecordedTranscriptionTest, AnEmptyRecordingStillSendsTheWavHeader) {
    server_.setReply("POST", "/v1/listen?" + basicQuery + "&language=de",
                     Reply::text(200, R"({"results":{"channels":[]}})", "application/json"));
    const auto result = transcribe({}, QStringLiteral("de"), false, std::nullopt, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), Transcript{});
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests().front().body.size(), wavHeaderSize);
}

TEST_F(PrerecordedTranscriptionTest, TheFirstAlternativeGivesOneSegmentPerPunctuatedWordWithoutSpeakers) {
    server_.setReply("POST", "/v1/listen?" + basicQuery + "&language=en&diarize=true",
                     Reply::text(200, answer, "application/json"));
    const auto result = transcribe({0.1f}, QStringLiteral("en"), true, std::nullopt, {});
    ASSERT_TRUE(result) << result.error().toStdString();
    // Segment texts come from punctuated_word, while the transcript is taken as the service wrote
    // it. The missing and the null confidence both become nullopt. Speaker 1 in the answer is
    // dropped even though diarize was asked for.
    const Transcript expected{QStringLiteral("hello world, again"),
                              {{QStringLiteral("Hello"), 0.1f, 0.5f, 0.98f, std::nullopt},
                               {QStringLiteral("world,"), 0.6f, 1.0f, std::nullopt, std::nullopt},
                               {QStringLiteral("again."), 1.1f, 1.4f, std::nullopt, std::nullopt}}};
    EXPECT_EQ(result.value(), expected);
}

TEST_F(PrerecordedTranscriptionTest, FailedRequestsAreErrorsNeverEmptySuccesses) {
    struct Case {
        const char* name;
        Reply reply;
        QString errorPart;
        QString logged;
    };
    Reply timedOutReply = Reply::text(200, answer, "application/json");
    // A status of 401 or 500 puts the code and the body into the error; a body that is not valid
    // UTF-8 gives the fixed texts instead. A 200 can still fail in decoding, and then the error
    // names the exact path, list indices included, of the missing or mistyped field.
    const std::vector<Case> cases{
        {"401 with a text body", Reply::text(401, R"({"err_msg":"Invalid credentials."})"),
         QStringLiteral("DeepgramAPI error 401: {\"err_msg\":\"Invalid credentials.\"}"),
         QStringLiteral("Error response: {\"err_msg\":\"Invalid credentials.\"}")},
        {"500 that is not UTF-8", Reply::text(500, QByteArray("\xff\xfe\xfd", 3)),
         QStringLiteral("DeepgramAPI error 500: Unknown error"),
         QStringLiteral("Error response: No response")},
        {"a word without its punctuated form",
         Reply::text(
             200,
             R"({"results":{"channels":[{"alternatives":[{"transcript":"a","words":[{"word":"a","start":0,"end":1}]}]}]}})"),
         QStringLiteral(
             "Decoding error: results.channels[0].alternatives[0].words[0].punctuated_word is missing"),
         QStringLiteral("Decoding error: "
                        "results.channels[0].alternatives[0].words[0].punctuated_word is missing")},
        {"a start that is text",
         Reply::text(
             200,
             R"({"results":{"channels":[{"alternatives":[{"transcript":"a","words":[{"word":"a","start":"0","end":1,"punctuated_word":"A"}]}]}]}})"),
         QStringLiteral("Decoding error: results.channels[0].alternatives[0].words[0].start is not a number"),
         QString()},
        {"not JSON", Reply::text(200, "<html>"),
         QStringLiteral("Decoding error: the answer is not valid JSON"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a line logged by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        server_.setReply("POST", "/v1/listen?" + basicQuery + "&language=en", c.reply);
        const auto result = transcribe({0.1f}, QStringLiteral("en"), false, std::nullopt, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.errorPart);
        // An empty logged text means that only the returned error is checked.
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logged)) << log.lines().join(u'\n').toStdString();
        }
    }
}

// The answer is the user's words: the log gets its size. An error body is shown by its start, and
// an answer past the bound is not read at all.
TEST_F(PrerecordedTranscriptionTest, TheLogShowsNoWordsAndAnAnswerIsBounded) {
    const QByteArray target = "/v1/listen?" + basicQuery + "&language=en";
    server_.setReply("POST", target, Reply::text(200, answer, "application/json"));
    LogCapture log;
    ASSERT_TRUE(transcribe({0.1f}, QStringLiteral("en"), false, std::nullopt, {}));
    EXPECT_TRUE(log.contains(QStringLiteral("Raw JSON response: %1 bytes").arg(answer.size())));
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("hello world")))
        << log.lines().join(u'\n').toStdString();
    // The limit is part of the request itself, which is how the HTTP client learns where to stop
    // reading.
    EXPECT_EQ(prerecordedRequest(server_.baseUrl(), {0.1f}, QStringLiteral("en"), false, std::nullopt, {},
                                 QStringLiteral("k"))
                  .maximumBodyBytes,
              maximumSpeechAnswerBytes);

    const QByteArray longBody = "{\"err_msg\":\"" + QByteArray(100000, 'e') + "\"}";
    server_.setReply("POST", target, Reply::text(400, longBody));
    // The opening {"err_msg":" has 12 characters, so 188 of the e's fill the excerpt to 200. The
    // count after it is the full length: 12 + 100000 + 2 = 100014. The returned error and the log
    // carry the same shortened text.
    const QString start = QStringLiteral("{\"err_msg\":\"") + QString(188, u'e') +
                          QStringLiteral("… (%1 characters)").arg(longBody.size());
    const auto refused = transcribe({0.1f}, QStringLiteral("en"), false, std::nullopt, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("DeepgramAPI error 400: ") + start);
    EXPECT_TRUE(log.contains(QStringLiteral("Error response: ") + start));

    // Two ways past the limit: one reply announces a length one byte too large, the other
    // announces none, so the excess can only be noticed by counting while the body arrives.
    Reply unannounced = Reply::generated(maximumSpeechAnswerBytes + 4096, "{\"a\":\"");
    unannounced.announcedLength = std::optional<qint64>(); // the end is told by the close alone
    for (const Reply& large : {Reply::generated(maximumSpeechAnswerBytes + 1, "{\"a\":\""), unannounced}) {
        server_.setReply("POST", target, large);
        const auto tooLarge = transcribe({0.1f}, QStringLiteral("en"), false, std::nullopt, {});
        ASSERT_FALSE(tooLarge);
        EXPECT_EQ(tooLarge.error(),
                  QStringLiteral("The service's answer is larger than 32 MB, the most this request reads."));
    }
}

TEST_F(PrerecordedTranscriptionTest, TransportFailuresAndABadAddressFail) {
    // Nothing listens on the port of a stopped server.
    quint16 deadPort = 0;
    {
        FixtureHttpServer gone;
        ASSERT_TRUE(gone.start());
        deadPort = gone.port();
    }
    CloudSpeechSettings::speechServiceAddress.write(QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    const auto refused = transcribe({0.1f}, QStringLiteral("en"), false, std::nullopt, {});
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().isEmpty());

    // Unlike the refused connection, an unusable scheme gives an error with a fixed beginning,
    // InvalidURL.
    CloudSpeechSettings::speechServiceAddress.write(QStringLiteral("ftp://127.0.0.1/x"));
    const auto invalid = transcribe({0.1f}, QStringLiteral("en"), false, std::nullopt, {});
    ASSERT_FALSE(invalid);
    EXPECT_TRUE(invalid.error().startsWith(QStringLiteral("InvalidURL")));
}

// Every request to the speech services carries the key: over plain http or ws it may only go to
// this machine, where no one on the way can read it.
TEST(CloudSpeechAddresses, TheKeyTravelsUnencryptedOnlyToThisMachine) {
    const struct {
        const char* web;
        const char* socket;
        bool used;
    } cases[] = {
        {"https://speech.example.com", "wss://speech.example.com", true},
        {"https://speech.example.com:8443", "wss://speech.example.com:8443", true},
        {"http://127.0.0.1:8080", "ws://127.0.0.1:8080", true},
        {"http://localhost:8080", "ws://localhost:8080", true},
        {"http://[::1]:8080", "ws://[::1]:8080", true},
        {"http://speech.example.com", "ws://speech.example.com", false},
        {"http://192.168.1.20:8080", "ws://192.168.1.20:8080", false},
        {"http://localhost.example.com", "ws://localhost.example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.web);
        const QString web = QString::fromLatin1(c.web);
        // Refusal shows up as an invalid URL in the built request. All three builders must agree:
        // prerecorded, upload and streaming, the last with the ws form of the same address.
        EXPECT_EQ(prerecordedRequest(web, {0.1f}, QStringLiteral("en"), false, std::nullopt, {},
                                     QStringLiteral("k"))
                      .url.isValid(),
                  c.used);
        EXPECT_EQ(transcriptionUploadRequest(web, {0.1f}, QStringLiteral("en"), QStringLiteral("k"), {})
                      .url.isValid(),
                  c.used);
        EXPECT_EQ(streamingURL(QString::fromLatin1(c.socket), QStringLiteral("en"), {}, false, 1).isValid(),
                  c.used);
    }
}

TEST(PrerecordedTranscription, RefusesToWaitOnTheMainThread) {
    HttpPrerecordedSpeechClient client(std::make_shared<QtHttpClient>());
    // Called directly, without runInBackground. A wait here would block the event loop, so the
    // client must return an error instead.
    const auto result = client.transcribeAudioSamplesDeepgram({0.1f}, QStringLiteral("en"), false,
                                                              std::nullopt, {}, QStringLiteral("k"));
    ASSERT_FALSE(result);
}

TEST(DeepgramResponse, ChannelsOrAlternativesMissingInContentGiveAnEmptyTranscript) {
    // An empty list is a valid answer in which nothing was heard, but a missing channels key or
    // one of the wrong type is an error. The difference keeps a malformed answer from passing as
    // silence.
    for (const QByteArray& body : {QByteArray(R"({"results":{"channels":[]}})"),
                                   QByteArray(R"({"results":{"channels":[{"alternatives":[]}]}})")}) {
        const auto decoded = decodeDeepgramResponse(body);
        ASSERT_TRUE(decoded) << decoded.error().toStdString();
        EXPECT_EQ(transcriptOf(decoded.value()), Transcript{});
    }
    EXPECT_FALSE(decodeDeepgramResponse(R"({"results":{}})"));
    EXPECT_FALSE(decodeDeepgramResponse(R"({"results":{"channels":{}}})"));
}

} // namespace

#include "Speech/CloudSpeechWiring.h"
#include "support/MemorySecretStore.h"

TEST(CloudSpeechWiring, TheServiceKeyComesFromTheKeyringOrFails) {
    auto secrets = std::make_shared<MemorySecretStore>();
    // The outer value() takes the outcome out of the background call; what remains is the key or
    // the reason it could not be read.
    const auto read = [&] { return runInBackground([&] { return readSpeechServiceKey(secrets); }).value(); };
    const auto missing = read();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("no key of the speech service is stored"));
    ASSERT_TRUE(secrets->store(speechServiceKeyAccount, QStringLiteral("speech"), QStringLiteral("k-1")));
    const auto found = read();
    ASSERT_TRUE(found);
    EXPECT_EQ(found.value(), QStringLiteral("k-1"));
    // A null store is answered with a failure too.
    EXPECT_FALSE(readSpeechServiceKey(nullptr));
}

// The key goes into a request header: what another program stored around it must not reach it.
TEST(CloudSpeechWiring, TheStoredKeyIsSentWithoutTheWhiteSpaceAroundItOrRefused) {
    struct Case {
        const char* name;
        QString stored;
        QString key;         // empty: the key is refused
        QString messagePart; // of the refusal
    };
    // White space around the key is trimmed, and a key that is nothing else counts as not stored.
    // Inside the key a control character is refused, not removed: sent as it is, the line break
    // before X-Other would end the header line and begin a second header.
    const std::vector<Case> cases = {
        {"as `echo KEY | secret-tool store` leaves it", QStringLiteral("k-2\n"), QStringLiteral("k-2"), {}},
        {"white space on both sides", QStringLiteral(" \tk-3 \r\n"), QStringLiteral("k-3"), {}},
        {"only white space", QStringLiteral(" \n"), {}, QStringLiteral("no key of the speech service")},
        {"a line break inside", QStringLiteral("k\r\nX-Other: 1"), {}, QStringLiteral("control character")},
        {"a tab inside", QStringLiteral("k\tx"), {}, QStringLiteral("control character")},
    };
    auto secrets = std::make_shared<MemorySecretStore>();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each pass stores under the same account, replacing the key of the case before.
        ASSERT_TRUE(secrets->store(speechServiceKeyAccount, QStringLiteral("speech"), testCase.stored));
        const auto read = runInBackground([&] { return readSpeechServiceKey(secrets); }).value();
        if (testCase.key.isEmpty()) {
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.error().contains(testCase.messagePart)) << read.error().toStdString();
            continue;
        }
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read.value(), testCase.key);
    }
}
