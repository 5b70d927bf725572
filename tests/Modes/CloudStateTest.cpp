// Cloud chat completions against a loopback server: the request of each provider, streamed
// replies cut into awkward pieces, and every kind of failure.

#include "Modes/CloudState.h"

#include "Core/Alerts.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Platform/linux/QtHttpClient.h"
#include "support/FixtureHttpServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

class ChatModeManager : public ModeManager {
public:
    ChatModeManager(ModelManager& models, AxManager& ax) : ModeManager(models, ax, nullptr) {}
    std::optional<Model> activeLanguageModel() override { return model; }
    bool isParlaModeActive() override { return parla; }

    std::optional<Model> model;
    bool parla = false;
};

Model chatModel(const IntelligenceProvider& provider, const IntelligenceProvider& format,
                const QString& host) {
    Model model(QStringLiteral("my-model"), QStringLiteral("My model"), ModelType::language, 5, 5, QString());
    model.provider = provider;
    model.provider.host = host;
    model.format = format;
    model.modelID = QStringLiteral("remote-name");
    model.completionPath = QStringLiteral("/v1/chat/completions");
    return model;
}

QByteArray openAIEvent(const QString& content) {
    nlohmann::json line = {{"id", "c1"}, {"choices", {{{"delta", {{"content", content.toStdString()}}}}}}};
    return "data: " + QByteArray::fromStdString(line.dump()) + "\n\n";
}

struct Outcome {
    std::vector<std::pair<QString, QString>> updates;
    std::optional<QString> completed;
    std::optional<QString> failed;
    bool done() const { return completed || failed; }
};

class CloudStateTest : public testing::Test {
protected:
    void SetUp() override {
        setAlertPresenter(alerts);
        ASSERT_TRUE(server.start());
        cloud.setPlainHttpForLoopbackHosts(true);
    }
    void TearDown() override { setAlertPresenter(nullptr); }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

    Outcome run(const QString& prompt, const std::vector<PromptExample>& examples, const QString& input) {
        Outcome outcome;
        const bool started = cloud.process(
            prompt, examples, input,
            [&](const QString& answer, const QString& piece) { outcome.updates.emplace_back(answer, piece); },
            [&](const QString& answer) { outcome.completed = answer; },
            [&](const QString& message) { outcome.failed = message; });
        EXPECT_TRUE(started);
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.done(); }, std::chrono::seconds(10)));
        return outcome;
    }

    QString streamedAnswer(const std::vector<QByteArray>& chunks) {
        modes.model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), host());
        server.setReply("POST", "/v1/chat/completions", FixtureHttpServer::Reply::chunked(200, chunks));
        const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
        EXPECT_FALSE(outcome.failed);
        QString joined;
        for (const auto& [answer, piece] : outcome.updates) {
            joined += piece;
            EXPECT_EQ(answer, joined) << "each update carries the whole answer so far";
        }
        EXPECT_EQ(joined, outcome.completed.value_or(QStringLiteral("<none>")));
        return outcome.completed.value_or(QString());
    }

    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    FixtureHttpServer server;
    ModelManager models;
    ScriptedAxManager ax;
    ChatModeManager modes{models, ax};
    QtHttpClient http;
    CloudState cloud{modes, http, [] { return CloudState::Headers{{"X-Service-Token", "from-settings"}}; }};
};

std::string bodyOf(const ChatBody& body) {
    return body.toJson().dump();
}

TEST_F(CloudStateTest, OpenAIStyleBodies) {
    const Model model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), host());
    const std::vector<PromptExample> examples = {{QStringLiteral("in1"), QStringLiteral("out1")},
                                                 {QStringLiteral(""), QStringLiteral("lonely output")},
                                                 {QStringLiteral("lonely input"), QStringLiteral("")}};
    EXPECT_EQ(bodyOf(CloudState::makeOpenAIChatBody(model, QStringLiteral("Fix it."), examples,
                                                    QStringLiteral("hi"))),
              R"({"model":"remote-name","messages":[{"role":"system","content":"Fix it."},)"
              R"({"role":"user","content":"in1"},{"role":"assistant","content":"out1"},)"
              R"({"role":"user","content":"hi"}],"stream":true})");
    Model unnamed = model;
    unnamed.modelID.reset();
    EXPECT_EQ(bodyOf(CloudState::makeOpenAIChatBody(unnamed, QString(), {}, QString())),
              R"({"model":"my-model","messages":[],"stream":true})")
        << "no prompt, no transcript: no message; the model's id stands in for its name";
    modes.parla = true;
    EXPECT_EQ(
        bodyOf(CloudState::makeOpenAIChatBody(model, QStringLiteral("P"), {}, QStringLiteral("i"))),
        R"({"model":"remote-name","messages":[{"role":"system","content":"P"},{"role":"user","content":"i"}],"stream":true})");
}

TEST_F(CloudStateTest, AnthropicStyleBodies) {
    const Model model =
        chatModel(IntelligenceProvider::anthropic(), IntelligenceProvider::anthropic(), host());
    const std::vector<PromptExample> examples = {{QStringLiteral("in1"), QStringLiteral("out1")}};
    EXPECT_EQ(bodyOf(cloud.makeAnthropicChatBody(model, QString(), examples, QStringLiteral("hi"))),
              R"({"model":"remote-name","messages":[{"role":"user","content":"in1"},)"
              R"({"role":"assistant","content":"out1"},{"role":"user","content":"hi"}],)"
              R"("stream":true,"system":"","max_tokens":2048})")
        << "outside the Parla mode the system text is present even when empty";
    EXPECT_EQ(bodyOf(cloud.makeAnthropicChatBody(model, QStringLiteral("P"), {}, QString())),
              R"({"model":"remote-name","messages":[],"stream":true,"system":"P","max_tokens":2048})");
    modes.parla = true;
    EXPECT_EQ(bodyOf(cloud.makeAnthropicChatBody(model, QStringLiteral("Parla prompt"), examples,
                                                 QStringLiteral("hi"))),
              R"({"model":"remote-name","messages":[{"role":"user","content":"in1"},)"
              R"({"role":"assistant","content":"out1"},{"role":"user","content":"Parla prompt"}],)"
              R"("stream":true,"max_tokens":2048})")
        << "Parla mode: the prompt is the last user message, no system key, no separate transcript";
}

TEST_F(CloudStateTest, EachProviderGetsItsRequest) {
    struct Case {
        IntelligenceProvider provider;
        IntelligenceProvider format;
        std::optional<QString> key;
        QList<QPair<QByteArray, QByteArray>> expected; // headers that must be there
        QList<QByteArray> absent;                      // headers that must not
    };
    const QList<QByteArray> credentialHeaders = {"Authorization", "x-api-key", "anthropic-version",
                                                 "X-Service-Token"};
    const std::vector<Case> cases = {
        {IntelligenceProvider::openai(),
         IntelligenceProvider::openai(),
         QStringLiteral("sk-1"),
         {{"Authorization", "Bearer sk-1"}},
         {"x-api-key", "X-Service-Token"}},
        {IntelligenceProvider::groq(),
         IntelligenceProvider::openai(),
         QStringLiteral("gq-2"),
         {{"Authorization", "Bearer gq-2"}},
         {"x-api-key"}},
        {IntelligenceProvider::anthropic(),
         IntelligenceProvider::anthropic(),
         QStringLiteral("an-3"),
         {{"x-api-key", "an-3"}, {"anthropic-version", "2023-06-01"}},
         {"Authorization"}},
        {IntelligenceProvider::parlavinetto(),
         IntelligenceProvider::openai(),
         std::nullopt,
         {{"X-Service-Token", "from-settings"}},
         {"Authorization", "x-api-key"}},
        {IntelligenceProvider::parlavinetto(),
         IntelligenceProvider::anthropic(),
         QStringLiteral("ignored"),
         {{"X-Service-Token", "from-settings"}},
         {"Authorization", "x-api-key"}},
        {IntelligenceProvider::ollama(),
         IntelligenceProvider::openai(),
         QStringLiteral("unused"),
         {},
         credentialHeaders},
        {IntelligenceProvider::openai(), IntelligenceProvider::openai(), std::nullopt, {}, credentialHeaders},
        {IntelligenceProvider::local(),
         IntelligenceProvider::openai(),
         QStringLiteral("k"),
         {},
         credentialHeaders},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.provider.id.toStdString() + " / " + testCase.format.id.toStdString());
        Model model = chatModel(testCase.provider, testCase.format, host());
        model.APIKey = testCase.key;
        modes.model = model;
        const size_t before = server.requests().size();
        server.setReply("POST", "/v1/chat/completions",
                        FixtureHttpServer::Reply::chunked(200, {openAIEvent(QStringLiteral("ok"))}));
        run(QStringLiteral("P"), {}, QStringLiteral("hello"));
        const std::vector<FixtureHttpServer::Request> requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const FixtureHttpServer::Request& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/chat/completions");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        for (const auto& [name, value] : testCase.expected) {
            EXPECT_EQ(request.header(name), value) << name.constData();
        }
        for (const QByteArray& name : testCase.absent) {
            EXPECT_TRUE(request.header(name).isEmpty()) << name.constData();
        }
        const bool anthropic = testCase.format.id == IntelligenceProvider::anthropic().id;
        const ChatBody expected =
            anthropic
                ? cloud.makeAnthropicChatBody(model, QStringLiteral("P"), {}, QStringLiteral("hello"))
                : CloudState::makeOpenAIChatBody(model, QStringLiteral("P"), {}, QStringLiteral("hello"));
        EXPECT_EQ(request.body, expected.encoded());
    }
}

TEST_F(CloudStateTest, AddressesAreBuiltFromAValidHostAndPath) {
    Model model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(),
                            QStringLiteral("api.example.com"));
    const ChatBody body = CloudState::makeOpenAIChatBody(model, {}, {}, QStringLiteral("x"));
    auto request = cloud.makeRequest(body, model);
    ASSERT_TRUE(request);
    EXPECT_EQ(request.value().url.toString(), "https://api.example.com/v1/chat/completions");
    EXPECT_EQ(request.value().timeout, CloudState::requestTimeout);
    EXPECT_EQ(request.value().redirects, HttpRequest::Redirects::sameOriginOnly);

    model.completionPath.reset();
    model.provider = IntelligenceProvider::ollama();
    ASSERT_TRUE(cloud.makeRequest(body, model));
    EXPECT_EQ(cloud.makeRequest(body, model).value().url.toString(), "http://localhost:11434/not-found");

    struct Bad {
        QString host;
        QString path;
    };
    for (const Bad& bad :
         std::vector<Bad>{{QStringLiteral("evil.com/x?"), QStringLiteral("/v1")},
                          {QStringLiteral("user@evil.com"), QStringLiteral("/v1")},
                          {QStringLiteral(""), QStringLiteral("/v1")},
                          {QStringLiteral("api.example.com:99999"), QStringLiteral("/v1")},
                          {QStringLiteral("api.example.com"), QStringLiteral("v1/chat")},
                          {QStringLiteral("api.example.com"), QStringLiteral("/v1/../admin")},
                          {QStringLiteral("api.example.com"), QStringLiteral("/v1#frag")},
                          {QStringLiteral("api.example.com"), QStringLiteral("/v1 chat")}}) {
        Model broken = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), bad.host);
        broken.completionPath = bad.path;
        EXPECT_FALSE(cloud.makeRequest(body, broken))
            << bad.host.toStdString() << " " << bad.path.toStdString();
    }
}

TEST_F(CloudStateTest, StreamedOpenAIRepliesInAwkwardPieces) {
    const QByteArray two = openAIEvent(QStringLiteral("Hello")) + openAIEvent(QStringLiteral(", wörld"));
    const qsizetype umlaut = two.indexOf("\xc3\xb6");
    ASSERT_GT(umlaut, 0);
    EXPECT_EQ(
        streamedAnswer({two.left(7), two.mid(7, umlaut + 1 - 7), two.mid(umlaut + 1), "data: [DONE]\n\n"}),
        "Hello, wörld")
        << "a line cut in the middle, and a character cut between its bytes";

    const QByteArray crlf = openAIEvent(QStringLiteral("a")).replace("\n\n", "\r\n\r\n");
    EXPECT_EQ(streamedAnswer({": keep-alive\n\nevent: message\n", crlf,
                              "data: {\"choices\":[]}\n\ndata: {\"choices\":[{\"delta\":{}}]}\n\n",
                              openAIEvent(QStringLiteral("data: b"))}),
              "adata: b")
        << "comments, event names, carriage returns, empty choices and a text holding \"data:\"";

    EXPECT_EQ(streamedAnswer({openAIEvent(QStringLiteral("no final line feed")).chopped(2)}),
              "no final line feed");
}

TEST_F(CloudStateTest, StreamedAnthropicReply) {
    modes.model = chatModel(IntelligenceProvider::anthropic(), IntelligenceProvider::anthropic(), host());
    const QByteArray stream =
        "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"m\"}}\n\n"
        "event: content_block_delta\ndata: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Dear \"}}\n\n"
        "event: ping\ndata: {\"type\":\"ping\"}\n\n"
        "event: content_block_delta\ndata: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"Ana\"}}\n\n"
        "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    std::vector<QByteArray> pieces;
    for (qsizetype start = 0; start < stream.size(); start += 23) {
        pieces.push_back(stream.mid(start, 23));
    }
    server.setReply("POST", "/v1/chat/completions", FixtureHttpServer::Reply::chunked(200, pieces));
    const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    EXPECT_EQ(outcome.completed, QStringLiteral("Dear Ana"));
    ASSERT_FALSE(outcome.updates.empty());
    EXPECT_EQ(outcome.updates.back().first, "Dear Ana");
}

TEST_F(CloudStateTest, FailuresAreReportedAndNeverBecomeTheAnswer) {
    struct Case {
        const char* name;
        FixtureHttpServer::Reply reply;
        QString message;
        QString alertTitle;
    };
    const std::vector<Case> cases = {
        {"an error body with an HTTP error status",
         FixtureHttpServer::Reply::text(
             401, "{\n    \"error\": {\n        \"message\": \"Incorrect API key\"\n    }\n}",
             "application/json"),
         QStringLiteral("Error received from OpenAI API: Incorrect API key"),
         QStringLiteral("Language model failed")},
        {"an error event in the middle of the stream",
         FixtureHttpServer::Reply::chunked(
             200,
             {openAIEvent(QStringLiteral("partial ")),
              "data: "
              "{\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}\n\n",
              openAIEvent(QStringLiteral("after"))}),
         QStringLiteral("Error received from OpenAI API: Overloaded"),
         QStringLiteral("Language model failed")},
        {"an HTTP error status with a body that is no JSON",
         FixtureHttpServer::Reply::text(500, "<html>Internal error</html>", "text/html"),
         QStringLiteral("Error received from OpenAI API: HTTP status 500"),
         QStringLiteral("Language model failed")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        modes.model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), host());
        server.setReply("POST", "/v1/chat/completions", testCase.reply);
        const size_t alertsBefore = alerts->shown().size();
        const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
        EXPECT_FALSE(outcome.completed);
        EXPECT_EQ(outcome.failed, testCase.message);
        for (const auto& [answer, piece] : outcome.updates) {
            EXPECT_FALSE(answer.contains(QStringLiteral("rror"))) << answer.toStdString();
        }
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == alertsBefore + 1; }));
        EXPECT_EQ(alerts->shown().back().request.messageText, testCase.alertTitle);
        EXPECT_EQ(alerts->shown().back().request.informativeText, testCase.message);
    }
}

TEST_F(CloudStateTest, UnreachableServiceAndInvalidAddress) {
    auto closed = std::make_unique<FixtureHttpServer>();
    ASSERT_TRUE(closed->start());
    const quint16 port = closed->port();
    closed.reset();
    modes.model = chatModel(IntelligenceProvider::groq(), IntelligenceProvider::openai(),
                            QStringLiteral("127.0.0.1:%1").arg(port));
    Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    EXPECT_EQ(outcome.failed, QStringLiteral("Could not connect to Groq API"));
    EXPECT_FALSE(outcome.completed);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    EXPECT_EQ(alerts->shown().back().request.messageText, "Connection failed");

    modes.model =
        chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai(), QStringLiteral("a b"));
    const size_t requestsBefore = server.requests().size();
    outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    ASSERT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.failed->contains(QStringLiteral("not a valid host")));
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

TEST_F(CloudStateTest, WithoutAnActiveLanguageModelNothingIsSent) {
    modes.model.reset();
    bool called = false;
    EXPECT_FALSE(cloud.process(
        QStringLiteral("p"), {}, QStringLiteral("i"), [&](const QString&, const QString&) { called = true; },
        [&](const QString&) { called = true; }, [&](const QString&) { called = true; }));
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
