// The custom-model sheet's network operations against a fixture server on 127.0.0.1: each
// provider's exact probe, the 200-only rule, the log lines, the tag list's parse cases, and a
// closed port or a silent server ending the test within its time-out.

#include "Views/ModelLibrary/ProviderConnection.h"

#include "Core/ProviderAddresses.h"
#include "Foundation/Logging.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "support/FixtureHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

// Compares only the start of a captured line, so a test can look for a message's fixed opening
// without knowing the error text that follows it. With nothing captured the answer is false.
bool loggedStartingWith(const LogCapture& log, const char* prefix) {
    const QStringList lines = log.lines();
    return std::any_of(lines.begin(), lines.end(), [prefix](const QString& line) {
        return line.startsWith(QString::fromLatin1(prefix));
    });
}

// The provider addresses are stored settings outside this class. SetUp points the four of them at
// the test's own server, and TearDown writes their defaults back, so a later test does not meet a
// server that has gone. The client is the real one: requests travel over the loopback interface
// and the server records what arrived.
class ProviderConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        // If the server does not start, the assertion leaves SetUp before an address is changed,
        // and GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(server.start());
        pointAllProvidersAt(server.baseUrl());
    }

    void TearDown() override {
        for (const auto* key : {&ProviderAddressKeys::openai, &ProviderAddressKeys::anthropic,
                                &ProviderAddressKeys::groq, &ProviderAddressKeys::ollama}) {
            key->write(key->defaultValue());
        }
        // The closed-port test raises the level to error. Putting it back here rather than in that
        // test works even when an assertion ends the test early.
        Logging::shared().setLogLevel(LogLevel::debug);
    }

    static void pointAllProvidersAt(const QString& base) {
        for (const auto* key : {&ProviderAddressKeys::openai, &ProviderAddressKeys::anthropic,
                                &ProviderAddressKeys::groq, &ProviderAddressKeys::ollama}) {
            key->write(base);
        }
    }

    // Turns the callback of testConnection into a return value: the callback fills the local, and
    // waitUntil runs until it is filled. The wait is five seconds longer than the probe's own
    // time-out, so a probe that times out can still report its failure: 300 ms gives a wait of up
    // to 5.3 s. An empty optional therefore means that no callback came at all, which is why
    // callers assert on it first.
    std::optional<ProviderConnection::Outcome> test(const QString& provider, const QString& key,
                                                    std::chrono::milliseconds timeout = 5s) {
        std::optional<ProviderConnection::Outcome> outcome;
        ProviderConnection::testConnection(
            &http, provider, key, timeout,
            [&](const ProviderConnection::Outcome& result) { outcome = result; });
        TestEnvironment::waitUntil([&] { return outcome.has_value(); }, timeout + 5s);
        return outcome;
    }

    // Returns an empty list both when the callback brings no models and when it does not come. The
    // expectation tells the two apart, because it fails the test in the second case. The 10 s wait
    // exceeds the request's 5 s time-out.
    std::vector<ModelID> listing() {
        std::optional<std::vector<ModelID>> models;
        ProviderConnection::fetchOllamaModels(&http, 5s,
                                              [&](const std::vector<ModelID>& found) { models = found; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return models.has_value(); }, 10s));
        return models.value_or(std::vector<ModelID>{});
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    FixtureHttpServer server;
    QtHttpClient http;
};

// One provider's expected request. The listed headers must arrive with exactly these values;
// further headers are not checked, apart from the absent one.
struct ProbeCase {
    const char* provider;
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    const char* absentHeader; // a header the probe must not carry
};

TEST_F(ProviderConnectionTest, EachProviderGetsItsExactProbe) {
    // The key holds a space on purpose: the header must carry it as it stands, neither cut at the
    // space nor encoded. Ollama is handed the same key, and its row checks that the key is not
    // sent as an authorization header.
    const std::vector<ProbeCase> table{
        {"openai", "GET", "/v1/models", {{"authorization", "Bearer sk-open key"}}, "x-api-key"},
        {"groq", "GET", "/openai/v1/models", {{"authorization", "Bearer sk-open key"}}, "x-api-key"},
        {"ollama", "GET", "/api/tags", {}, "authorization"},
        {"anthropic",
         "POST",
         "/v1/messages",
         {{"x-api-key", "sk-open key"},
          {"content-type", "application/json"},
          {"anthropic-version", "2023-06-01"}},
         "authorization"},
    };
    for (const ProbeCase& c : table) {
        SCOPED_TRACE(c.provider);
        server.setReply(c.method, c.target, Reply::text(200, "{}", "application/json"));
        // The server's list keeps the requests of the earlier rows, so the test counts from here.
        // For the second row that is 1 before and 2 after; a repeated or additional request would
        // make it 3 and fail.
        const auto before = server.requests().size();
        const auto outcome = test(QString::fromLatin1(c.provider), QStringLiteral("sk-open key"));
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->passed);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const FixtureHttpServer::Request& request = requests.back();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        for (const auto& [name, value] : c.headers) {
            EXPECT_EQ(request.header(name), value) << name.constData();
        }
        EXPECT_TRUE(request.header(c.absentHeader).isEmpty());
        if (c.method == "POST") {
            // Comparing parsed JSON ignores spacing, so the compact form needs its own check. It
            // works on the whole body because no expected value contains a space.
            EXPECT_FALSE(request.body.contains(' '));
            const auto body = nlohmann::json::parse(request.body.toStdString());
            EXPECT_EQ(
                body,
                nlohmann::json::parse(
                    R"({"model":"claude-3-haiku-20240307","max_tokens":1,"messages":[{"role":"user","content":"Test"}]})"));
        } else {
            EXPECT_TRUE(request.body.isEmpty());
        }
    }
}

TEST_F(ProviderConnectionTest, OnlyStatus200Passes) {
    // 201 and 204 are successes in HTTP too, yet they must fail here: the rule is equality with
    // 200, not the whole 2xx range.
    const std::vector<std::pair<int, bool>> table{
        {200, true}, {201, false}, {204, false}, {401, false}, {500, false}};
    for (const auto& [status, passes] : table) {
        // One provider that is probed with GET and one that is probed with POST, so both kinds of
        // request meet every status.
        for (const char* provider : {"openai", "anthropic"}) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2").arg(QString::fromLatin1(provider)).arg(status).toStdString());
            // The bodies are empty, so the verdict can rest on the status alone.
            server.setReply("GET", "/v1/models", Reply::text(status, ""));
            server.setReply("POST", "/v1/messages", Reply::text(status, ""));
            // A new capture for each probe. With one shared by both providers, the status line
            // logged for openai would still be there when anthropic is checked for having none.
            LogCapture log;
            const auto outcome = test(QString::fromLatin1(provider), QStringLiteral("key"));
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->passed, passes);
            // The reason is empty exactly when the test passed, so a failure always has something
            // to show the user.
            EXPECT_EQ(outcome->reason.isEmpty(), passes);
            // Only the GET probes log the status.
            EXPECT_EQ(log.contains(QStringLiteral("HTTP Response %1").arg(status)),
                      provider == std::string("openai"));
        }
    }
}

TEST_F(ProviderConnectionTest, AnUnknownProviderFailsWithoutARequest) {
    // The provider's id is compared with its case: "openai" is known, as the tests above show, but
    // "OpenAI" is not. The callback must still come, or the caller would wait for a result for
    // ever.
    const auto outcome = test(QStringLiteral("OpenAI"), QStringLiteral("key"));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->passed);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProviderConnectionTest, AClosedPortFailsWithTheReasonAtTheRightLevel) {
    QTcpServer closed;
    // Listening without naming a port lets the system pick a free one. Closing the socket again
    // leaves a port number on which nothing listens, so the connection is refused at once instead
    // of running into the time-out.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    pointAllProvidersAt(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // With the level at error a debug line does not reach the capture, so whether the line is
    // there shows the level at which it was written.
    Logging::shared().setLogLevel(LogLevel::error);
    for (const char* provider : {"ollama", "anthropic"}) {
        SCOPED_TRACE(provider);
        LogCapture log;
        const auto outcome = test(QString::fromLatin1(provider), QStringLiteral("key"));
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->passed);
        EXPECT_FALSE(outcome->reason.isEmpty());
        // GET failures are errors; the POST's failure is a debug line, hidden at the error level.
        EXPECT_EQ(loggedStartingWith(log, "Request failed "), provider == std::string("ollama"));
    }
    // The model listing reports a failure in its own way: the callback brings an empty list, and
    // the reason is found in the log alone.
    LogCapture log;
    EXPECT_TRUE(listing().empty());
    EXPECT_TRUE(loggedStartingWith(log, "Request failed "));
}

TEST_F(ProviderConnectionTest, AServerThatNeverAnswersEndsTheTestAtTheTimeOut) {
    Reply silent = Reply::text(200, "{}");
    // The numbers keep the two endings apart. The probe gives up after 300 ms, the answer comes
    // after 3 s, and the helper waits up to 5.3 s. Were the time-out ignored, the late 200 would
    // still arrive within the wait and the test would see a pass.
    silent.delay = 3s;
    server.setReply("GET", "/v1/models", silent);
    const auto outcome = test(QStringLiteral("openai"), QStringLiteral("key"), 300ms);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->passed);
    EXPECT_FALSE(outcome->reason.isEmpty());
}

// One answer to the listing request, with the names expected in the order of the array, and
// whether the log must hold a parse error.
struct ListingCase {
    const char* name;
    int status;
    QByteArray body;
    std::vector<QString> models;
    bool parseErrorLogged;
};

TEST_F(ProviderConnectionTest, TheTagListingParsesWhatItCan) {
    // An element without a name keeps its place as an empty name instead of being dropped. A
    // missing "models" member or one of the wrong type gives an empty list without a log line; the
    // parse error is kept for a body that is not JSON at all.
    const std::vector<ListingCase> table{
        {"two models",
         200,
         R"({"models":[{"name":"llama3:8b","size":1},{"name":"phi3"}]})",
         {"llama3:8b", "phi3"},
         false},
        {"an element without name", 200, R"({"models":[{"size":1},{"name":"phi3"}]})", {"", "phi3"}, false},
        {"no models member", 500, R"({"error":"broken"})", {}, false},
        {"models not an array", 200, R"({"models":{"name":"x"}})", {}, false},
        {"not JSON", 200, "<html>", {}, true},
    };
    for (const ListingCase& c : table) {
        SCOPED_TRACE(c.name);
        server.setReply("GET", "/api/tags", Reply::text(c.status, c.body, "application/json"));
        LogCapture log;
        std::vector<QString> names;
        for (const ModelID& model : listing()) {
            // The tag's name serves as the id as well, so the two must agree even for the element
            // without a name, where both are empty.
            EXPECT_EQ(model.id, model.name);
            EXPECT_EQ(model.type, ModelType::language);
            names.push_back(model.name);
        }
        EXPECT_EQ(names, c.models);
        EXPECT_EQ(loggedStartingWith(log, "Error parsing JSON: "), c.parseErrorLogged);
    }
}

TEST_F(ProviderConnectionTest, AnswersPastTheirBoundAreNotRead) {
    LogCapture log;
    // One byte past the bound: 4 * 1024 * 1024 + 1 = 4,194,305 bytes. The opening looks like a
    // proper listing, so the size and not the content is what gets it refused.
    server.setReply("GET", "/api/tags", Reply::generated(4 * 1024 * 1024 + 1, R"({"models":[)"));
    EXPECT_TRUE(listing().empty());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Request failed The service's answer is larger than 4 MB, the most this request reads.")));

    // The connection test has a smaller bound of its own. This answer of 1,048,577 bytes would fit
    // within the listing's 4 MB but is one byte too long here. The refusal arrives as the
    // outcome's reason.
    server.setReply("GET", "/v1/models", Reply::generated(1024 * 1024 + 1, R"({"data":[)"));
    const auto outcome = test(QStringLiteral("openai"), QStringLiteral("key"));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->passed);
    EXPECT_EQ(outcome->reason,
              QStringLiteral("The service's answer is larger than 1 MB, the most this request reads."));
}

// A key goes unencrypted only to this machine; Ollama's listing carries none and is made anywhere.
TEST(ProviderConnection, AKeyIsSentOverPlainHttpOnlyToThisMachine) {
    const struct {
        const char* base;
        bool keyed; // the probes of OpenAI, Groq and Anthropic
    } table[] = {
        {"https://api.example.test", true}, {"http://127.0.0.1:8080", true},
        {"http://localhost:8080", true},    {"http://[::1]:8080", true},
        {"http://api.example.test", false}, {"http://10.0.0.7:8080", false},
    };
    const std::vector<const DefaultsKey<QString>*> addresses{
        &ProviderAddressKeys::openai, &ProviderAddressKeys::groq, &ProviderAddressKeys::anthropic,
        &ProviderAddressKeys::ollama};
    for (const auto& c : table) {
        SCOPED_TRACE(c.base);
        for (const auto* address : addresses) {
            address->write(QString::fromLatin1(c.base));
        }
        for (const char* provider : {"openai", "groq", "anthropic"}) {
            EXPECT_EQ(
                ProviderConnection::connectionRequest(QString::fromLatin1(provider), QStringLiteral("sk-k"))
                    .has_value(),
                c.keyed)
                << provider;
        }
        // Checked for every address in the table, so also for the two plain http ones at which the
        // keyed providers are refused. The empty key is no obstacle.
        EXPECT_TRUE(ProviderConnection::connectionRequest(QStringLiteral("ollama"), QString()).has_value());
    }
    // There is no fixture here to restore the addresses. The checks above are expectations, which
    // do not return on failure, so this loop is reached even then.
    for (const auto* address : addresses) {
        address->write(address->defaultValue());
    }
}

TEST(ProviderAddresses, OnlyABareWebAddressIsUsed) {
    // An empty second string stands for "no URL". A single trailing slash is accepted and not
    // doubled in the result. Another scheme, a path, user information or a missing scheme each
    // makes the whole address unusable; nothing is cut off to rescue it.
    const std::vector<std::pair<QString, QString>> table{
        {"https://api.example.test", "https://api.example.test/v1/models"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v1/models"},
        {"ftp://api.example.test", ""},
        {"https://api.example.test/base", ""},
        {"https://user:pw@api.example.test", ""},
        {"api.example.test", ""},
    };
    for (const auto& [base, expected] : table) {
        ProviderAddressKeys::openai.write(base);
        const auto url =
            ProviderAddresses::endpoint(ProviderAddressKeys::openai, QStringLiteral("/v1/models"));
        // An address that was refused is turned into an empty string, so both kinds of row can be
        // compared in one line.
        EXPECT_EQ(url ? url->toString() : QString(), expected) << base.toStdString();
    }
    ProviderAddressKeys::openai.write(ProviderAddressKeys::openai.defaultValue());
}

} // namespace
