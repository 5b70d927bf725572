// Cloud chat completions against a loopback server: the request of each provider, streamed
// replies cut into awkward pieces, and every kind of failure.

#include "Modes/CloudState.h"

#include "Core/Alerts.h"
#include "Core/ProviderAddresses.h"
#include "Models/ModelManager.h"
#include "Modes/ModeManager.h"
#include "Modes/ParlavinettoServiceKey.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "support/FixtureHttpServer.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedAxManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Overrides the two questions these tests steer, the active language model and the Parla mode,
// with plain fields. A test sets them directly, and the CloudState under test sees the change on
// its next call.
class ChatModeManager : public ModeManager {
public:
    ChatModeManager(ModelManager& models, AxManager& ax) : ModeManager(models, ax, nullptr) {}
    std::optional<Model> activeLanguageModel() override { return model; }
    bool isParlaModeActive() override { return parla; }

    std::optional<Model> model;
    bool parla = false;
};

// Provider and format are separate on purpose: the provider decides the address and the
// credentials, the format decides the shape of the body. The remote name is what the request
// carries; the model's own id is used when that name is unset.
Model chatModel(const IntelligenceProvider& provider, const IntelligenceProvider& format) {
    Model model(QStringLiteral("my-model"), QStringLiteral("My model"), ModelType::language, 5, 5, QString());
    model.provider = provider;
    model.format = format;
    model.modelID = QStringLiteral("remote-name");
    model.completionPath = QStringLiteral("/v1/chat/completions");
    return model;
}

// The address settings the fixture redirects and restores. The local provider has no entry because
// it has no address.
const std::vector<const DefaultsKey<QString>*> addressKeys{
    &ProviderAddressKeys::parlavinetto, &ProviderAddressKeys::openai, &ProviderAddressKeys::anthropic,
    &ProviderAddressKeys::groq, &ProviderAddressKeys::ollama};

// The blank line after the data ends a server-sent event. The JSON text keeps characters outside
// ASCII as UTF-8 bytes and does not escape them, which the test that cuts a character in two
// depends on.
QByteArray openAIEvent(const QString& content) {
    nlohmann::json line = {{"id", "c1"}, {"choices", {{{"delta", {{"content", content.toStdString()}}}}}}};
    return "data: " + QByteArray::fromStdString(line.dump()) + "\n\n";
}

// Collects what the three callbacks of one request report. The two results are optionals because
// an empty answer is still a completion: done() asks whether a result came, not whether it holds
// text.
struct Outcome {
    std::vector<std::pair<QString, QString>> updates;
    std::optional<QString> completed;
    std::optional<QString> failed;
    bool done() const { return completed || failed; }
};

// Runs a real CloudState and HTTP client against a loopback server; the keyring, the alerts and
// the mode manager's answers are replaced. A test sets the active model and the server's reply,
// calls run() and compares the outcome with the requests and alerts that were recorded. Both
// records grow for as long as the fixture lives, so tests with several cases count from a size
// taken before each case.
class CloudStateTest : public testing::Test {
protected:
    void SetUp() override {
        setAlertPresenter(alerts);
        ASSERT_TRUE(server.start());
        // The server has to be running first, as its address is known only then. Pointing the
        // providers at it keeps the tests away from the real services.
        pointProvidersAt(server.baseUrl());
        // Puts a service key in place, since requests to the parlavinetto provider fail without
        // one. The test of missing keys removes it again.
        ASSERT_TRUE(secrets->store(ParlavinettoServiceKey::keyringAccount, QStringLiteral("service key"),
                                   QStringLiteral("pk-live-1")));
    }
    // The presenter and the address settings live outside the fixture, so they have to be put back
    // or the next test would find the ones of this test.
    void TearDown() override {
        setAlertPresenter(nullptr);
        TestEnvironment::keepAddressesLocal();
    }

    static void pointProvidersAt(const QString& address) {
        for (const auto* key : addressKeys) {
            key->write(address);
        }
    }

    // Starts one request and waits, for at most ten seconds, until it has completed or failed. It
    // expects the request to start, so it does not suit the case without an active model. An
    // invalid address still starts and then reports its failure through the callback.
    Outcome run(const QString& prompt, const std::vector<PromptExample>& examples, const QString& input) {
        Outcome outcome;
        // The callbacks write into the local outcome by reference, which is why the wait below
        // comes before the return.
        const bool started = cloud.process(
            prompt, examples, input,
            [&](const QString& answer, const QString& piece) { outcome.updates.emplace_back(answer, piece); },
            [&](const QString& answer) { outcome.completed = answer; },
            [&](const QString& message) { outcome.failed = message; });
        EXPECT_TRUE(started);
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return outcome.done(); }, std::chrono::seconds(10)));
        return outcome;
    }

    // Streams the chunks as an OpenAI reply and checks the updates on the way: the pieces joined
    // so far must equal the answer given with them. For pieces "Hello" and ", wörld" the second
    // update therefore carries "Hello, wörld".
    QString streamedAnswer(const std::vector<QByteArray>& chunks) {
        modes.model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai());
        server.setReply("POST", "/v1/chat/completions", FixtureHttpServer::Reply::chunked(200, chunks));
        const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
        EXPECT_FALSE(outcome.failed);
        QString joined;
        for (const auto& [answer, piece] : outcome.updates) {
            joined += piece;
            EXPECT_EQ(answer, joined) << "each update carries the whole answer so far";
        }
        // The placeholder text makes a missing completion fail even when no piece arrived; an
        // empty default would compare equal to the empty joined text.
        EXPECT_EQ(joined, outcome.completed.value_or(QStringLiteral("<none>")));
        return outcome.completed.value_or(QString());
    }

    // Shared with the global presenter setting, so the test can still read the recorded alerts
    // through its own pointer.
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    FixtureHttpServer server;
    ModelManager models;
    ScriptedAxManager ax;
    // Members are built in the order they are declared and destroyed in reverse. The mode manager
    // takes the two objects above it by reference, so they have to stay above it.
    ChatModeManager modes{models, ax};
    QtHttpClient http;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Declared last because it refers to the modes, the client and the secrets, so it is also the
    // first to go. The header source shares the secret store, and a key changed in a test counts
    // for the next request.
    CloudState cloud{modes, http, ParlavinettoServiceKey::headerSource(secrets)};
};

// A reply of a server that does not stream: one JSON object with a whole message in place of
// deltas. It serves both as a good answer and as a body that an HTTP error status must outweigh.
const QByteArray completeAnswer =
    R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",)"
    R"("content":"Dear reader, hello."},"finish_reason":"stop"}]})";

// Bodies are compared as text, so the order of the keys is checked along with their values.
std::string bodyOf(const ChatBody& body) {
    return body.toJson().dump();
}

TEST_F(CloudStateTest, OpenAIStyleBodies) {
    const Model model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai());
    // Only the first example has both sides. The other two lack an input or an output and are left
    // out whole, so the expected body has four messages: the system text, one example pair and the
    // transcript.
    const std::vector<PromptExample> examples = {{QStringLiteral("in1"), QStringLiteral("out1")},
                                                 {QStringLiteral(""), QStringLiteral("lonely output")},
                                                 {QStringLiteral("lonely input"), QStringLiteral("")}};
    EXPECT_EQ(bodyOf(CloudState::makeOpenAIChatBody(model, QStringLiteral("Fix it."), examples,
                                                    QStringLiteral("hi"))),
              R"({"model":"remote-name","messages":[{"role":"system","content":"Fix it."},)"
              R"({"role":"user","content":"in1"},{"role":"assistant","content":"out1"},)"
              R"({"role":"user","content":"hi"}],"stream":true})");
    // Without a remote name the request falls back to the model's own id. Empty texts add no
    // message, which leaves an empty list and not messages without content.
    Model unnamed = model;
    unnamed.modelID.reset();
    EXPECT_EQ(bodyOf(CloudState::makeOpenAIChatBody(unnamed, QString(), {}, QString())),
              R"({"model":"my-model","messages":[],"stream":true})")
        << "no prompt, no transcript: no message; the model's id stands in for its name";
    // The OpenAI builder is static and does not see the mode manager, so switching the Parla mode
    // on leaves the order of system text and transcript as it was.
    modes.parla = true;
    EXPECT_EQ(
        bodyOf(CloudState::makeOpenAIChatBody(model, QStringLiteral("P"), {}, QStringLiteral("i"))),
        R"({"model":"remote-name","messages":[{"role":"system","content":"P"},{"role":"user","content":"i"}],"stream":true})");
}

// Unlike the OpenAI builder this one is called on the object, because its result depends on
// whether the Parla mode is active. The system text is a key of its own here and not the first
// message.
TEST_F(CloudStateTest, AnthropicStyleBodies) {
    const Model model = chatModel(IntelligenceProvider::anthropic(), IntelligenceProvider::anthropic());
    const std::vector<PromptExample> examples = {{QStringLiteral("in1"), QStringLiteral("out1")}};
    EXPECT_EQ(bodyOf(cloud.makeAnthropicChatBody(model, QString(), examples, QStringLiteral("hi"))),
              R"({"model":"remote-name","messages":[{"role":"user","content":"in1"},)"
              R"({"role":"assistant","content":"out1"},{"role":"user","content":"hi"}],)"
              R"("stream":true,"system":"","max_tokens":2048})")
        << "outside the Parla mode the system text is present even when empty";
    // An empty transcript adds no user message, while the system text and the token limit stay.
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

// Shows that credentials follow the provider and the body follows the format, also where the two
// differ. Each case sends a real request, and the recorded headers and body are compared with what
// the pair should give.
TEST_F(CloudStateTest, EachProviderGetsItsRequest) {
    struct Case {
        IntelligenceProvider provider;
        IntelligenceProvider format;
        std::optional<QString> key;
        QList<QPair<QByteArray, QByteArray>> expected; // headers that must be there
        QList<QByteArray> absent;                      // headers that must not
    };
    // The headers a provider without credentials must not send, not even the version header that
    // goes with an Anthropic key.
    const QList<QByteArray> credentialHeaders = {"Authorization", "x-api-key", "anthropic-version"};
    // The parlavinetto provider takes its key from the keyring: it sends the bearer header without
    // a model key, ignores one that is set, and keeps to that header when the body is in the
    // Anthropic format. Ollama sends no key although one is set. OpenAI without a key sends no
    // authorization header at all, rather than an empty one.
    const std::vector<Case> cases = {
        {IntelligenceProvider::openai(),
         IntelligenceProvider::openai(),
         QStringLiteral("sk-1"),
         {{"Authorization", "Bearer sk-1"}},
         {"x-api-key"}},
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
         {{"Authorization", "Bearer pk-live-1"}},
         {"x-api-key", "anthropic-version"}},
        {IntelligenceProvider::parlavinetto(),
         IntelligenceProvider::anthropic(),
         QStringLiteral("ignored"),
         {{"Authorization", "Bearer pk-live-1"}},
         {"x-api-key", "anthropic-version"}},
        {IntelligenceProvider::ollama(),
         IntelligenceProvider::openai(),
         QStringLiteral("unused"),
         {},
         credentialHeaders},
        {IntelligenceProvider::openai(), IntelligenceProvider::openai(), std::nullopt, {}, credentialHeaders},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.provider.id.toStdString() + " / " + testCase.format.id.toStdString());
        Model model = chatModel(testCase.provider, testCase.format);
        model.APIKey = testCase.key;
        modes.model = model;
        // The server keeps the requests of earlier cases, so the count before the run is needed to
        // see that this case sent exactly one.
        const size_t before = server.requests().size();
        server.setReply("POST", "/v1/chat/completions",
                        FixtureHttpServer::Reply::chunked(200, {openAIEvent(QStringLiteral("ok"))}));
        // The outcome is not looked at. The canned reply is an OpenAI event even for the cases in
        // the Anthropic format, and this test is about the request alone.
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
        // Built with the same functions as the request itself: the two tests above pin down their
        // content, and this one checks that the right one was chosen and its bytes arrived
        // unchanged.
        const ChatBody expected =
            anthropic
                ? cloud.makeAnthropicChatBody(model, QStringLiteral("P"), {}, QStringLiteral("hello"))
                : CloudState::makeOpenAIChatBody(model, QStringLiteral("P"), {}, QStringLiteral("hello"));
        EXPECT_EQ(request.body, expected.encoded());
    }
}

// A compatible server, or an Ollama on another port, stands in for a provider through its setting:
// the chat request goes there, not to the provider's own host.
TEST_F(CloudStateTest, EachProvidersChatRequestReachesTheAddressSetForIt) {
    struct Case {
        IntelligenceProvider provider;
        const DefaultsKey<QString>* address;
        std::optional<QString> key;
    };
    const std::vector<Case> cases = {
        {IntelligenceProvider::openai(), &ProviderAddressKeys::openai, QStringLiteral("sk-1")},
        {IntelligenceProvider::anthropic(), &ProviderAddressKeys::anthropic, QStringLiteral("an-2")},
        {IntelligenceProvider::groq(), &ProviderAddressKeys::groq, QStringLiteral("gq-3")},
        {IntelligenceProvider::ollama(), &ProviderAddressKeys::ollama, std::nullopt},
        {IntelligenceProvider::parlavinetto(), &ProviderAddressKeys::parlavinetto, std::nullopt},
    };
    // One provider at a time gets the server's address while the others point where nothing
    // answers. A request that used another provider's setting would fail and not pass by luck.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.provider.id.toStdString());
        // Has to come before the next line, because it overwrites the settings of all five
        // providers, this one's included.
        pointProvidersAt(TestEnvironment::unansweredAddress);
        // The slash at the end is deliberate: the path begins with one too, and the recorded
        // target must not hold two in a row.
        testCase.address->write(server.baseUrl() + u'/');
        Model model = chatModel(testCase.provider, IntelligenceProvider::openai());
        model.APIKey = testCase.key;
        modes.model = model;
        server.setReply("POST", "/v1/chat/completions",
                        FixtureHttpServer::Reply::chunked(200, {openAIEvent(QStringLiteral("there"))}));
        const size_t before = server.requests().size();
        EXPECT_EQ(run(QStringLiteral("p"), {}, QStringLiteral("i")).completed, QStringLiteral("there"));
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().target, "/v1/chat/completions");
    }
}

// Builds requests without sending them, so real host names can be used. It goes through the
// default addresses, then a missing path, then the combinations of address, key and path that are
// taken or refused.
TEST_F(CloudStateTest, AddressesAreBuiltFromTheSettingAndAValidPath) {
    // The fixture has redirected the settings to its server; this puts the defaults back so that
    // they can be checked.
    for (const auto* key : addressKeys) {
        key->write(key->defaultValue());
    }
    struct Default {
        IntelligenceProvider provider;
        QString url;
    };
    for (const Default& expected : std::vector<Default>{
             {IntelligenceProvider::openai(), QStringLiteral("https://api.openai.com/v1/chat/completions")},
             {IntelligenceProvider::anthropic(),
              QStringLiteral("https://api.anthropic.com/v1/chat/completions")},
             {IntelligenceProvider::groq(), QStringLiteral("https://api.groq.com/v1/chat/completions")},
             {IntelligenceProvider::ollama(), QStringLiteral("http://localhost:11434/v1/chat/completions")},
             {IntelligenceProvider::parlavinetto(),
              QStringLiteral("https://api.parlavinetto.app/v1/chat/completions")}}) {
        SCOPED_TRACE(expected.provider.id.toStdString());
        const Model model = chatModel(expected.provider, IntelligenceProvider::openai());
        const auto request =
            cloud.makeRequest(CloudState::makeOpenAIChatBody(model, {}, {}, QStringLiteral("x")), model);
        ASSERT_TRUE(request) << request.error().message.toStdString();
        EXPECT_EQ(request.value().url.toString(), expected.url) << "the address of today by default";
        // The limits travel with the request, so the HTTP client can apply them without knowing
        // about chats: a timeout, no redirect to another origin, and the most bytes a reply may
        // have.
        EXPECT_EQ(request.value().timeout, CloudState::requestTimeout);
        EXPECT_EQ(request.value().redirects, HttpRequest::Redirects::sameOriginOnly);
        EXPECT_EQ(request.value().maximumBodyBytes, CloudState::maximumReplyBytes);
    }

    Model model = chatModel(IntelligenceProvider::ollama(), IntelligenceProvider::openai());
    // Without a completion path the request is still made, but for a fixed path that says so. This
    // is not treated as an invalid address.
    model.completionPath.reset();
    const ChatBody body = CloudState::makeOpenAIChatBody(model, {}, {}, QStringLiteral("x"));
    ASSERT_TRUE(cloud.makeRequest(body, model));
    EXPECT_EQ(cloud.makeRequest(body, model).value().url.toString(), "http://localhost:11434/not-found");

    struct Case {
        const char* name;
        QString address;
        std::optional<QString> key;
        QString path;
        bool made;
    };
    const QString path = QStringLiteral("/v1/chat/completions");
    const QString key = QStringLiteral("sk-1");
    // An address is a scheme, a host and perhaps a port, with nothing behind them. Plain http with
    // a key is taken only for this machine, here as the IPv6 loopback address; elsewhere it is
    // taken just without a key. Ports end at 65535, so 99999 is refused. The path has to start
    // with a slash and may hold no step upwards, no fragment and no space.
    for (const Case& c : std::vector<Case>{
             {"a port", QStringLiteral("https://relay.example.com:8443"), key, path, true},
             {"plain http to this machine with a key", QStringLiteral("http://[::1]:8080"), key, path, true},
             {"plain http elsewhere without a key", QStringLiteral("http://10.0.0.7:8000"), std::nullopt,
              path, true},
             {"plain http elsewhere with a key", QStringLiteral("http://10.0.0.7:8000"), key, path, false},
             {"a path of its own", QStringLiteral("https://evil.com/x"), key, path, false},
             {"a query", QStringLiteral("https://evil.com?x=1"), key, path, false},
             {"a user", QStringLiteral("https://user@evil.com"), key, path, false},
             {"no address", QString(), key, path, false},
             {"no scheme", QStringLiteral("api.example.com"), key, path, false},
             {"a port out of range", QStringLiteral("https://api.example.com:99999"), key, path, false},
             {"a host with a space", QStringLiteral("https://a b"), key, path, false},
             {"a relative path", QStringLiteral("https://api.example.com"), key, QStringLiteral("v1/chat"),
              false},
             {"a path up", QStringLiteral("https://api.example.com"), key, QStringLiteral("/v1/../admin"),
              false},
             {"a fragment", QStringLiteral("https://api.example.com"), key, QStringLiteral("/v1#frag"),
              false},
             {"a space in the path", QStringLiteral("https://api.example.com"), key,
              QStringLiteral("/v1 chat"), false}}) {
        SCOPED_TRACE(c.name);
        // Setting, key and path are set anew for each row, so no row inherits from the one before.
        // The body was built for another provider's model, which is fine because the address comes
        // from the model passed to makeRequest.
        ProviderAddressKeys::openai.write(c.address);
        Model openai = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai());
        openai.APIKey = c.key;
        openai.completionPath = c.path;
        const auto request = cloud.makeRequest(body, openai);
        EXPECT_EQ(bool(request), c.made);
        // The refusals share one title, whether the address, the path or the key over plain http
        // was the cause.
        if (!request) {
            EXPECT_EQ(request.error().title, "Invalid URL");
        }
    }
}

// The address rules again for the provider whose key comes from the keyring. Plain http to another
// host is refused here although the model itself has no key, since these requests carry the
// service key.
TEST_F(CloudStateTest, TheParlavinettoServiceIsReachedAtTheAddressOfTheSettings) {
    const Model model = chatModel(IntelligenceProvider::parlavinetto(), IntelligenceProvider::openai());
    const ChatBody body = CloudState::makeOpenAIChatBody(model, {}, {}, QStringLiteral("x"));
    struct Case {
        QString address;
        QString url; // empty: no request can be made
    };
    for (const Case& testCase : std::vector<Case>{
             {QStringLiteral("https://relay.example.com:8443"),
              QStringLiteral("https://relay.example.com:8443/v1/chat/completions")},
             {QStringLiteral("https://relay.example.com/"),
              QStringLiteral("https://relay.example.com/v1/chat/completions")},
             {QStringLiteral("http://127.0.0.1:8080"),
              QStringLiteral("http://127.0.0.1:8080/v1/chat/completions")},
             {QStringLiteral("http://localhost"), QStringLiteral("http://localhost/v1/chat/completions")},
             {QStringLiteral("http://relay.example.com"), QString()},
             {QStringLiteral("ftp://relay.example.com"), QString()},
             {QStringLiteral("https://relay.example.com/v2"), QString()},
             {QStringLiteral("https://relay.example.com?x=1"), QString()},
             {QStringLiteral("https://user@relay.example.com"), QString()},
             {QStringLiteral("relay.example.com"), QString()},
             {QString(), QString()}}) {
        SCOPED_TRACE(testCase.address.toStdString());
        ProviderAddressKeys::parlavinetto.write(testCase.address);
        const auto request = cloud.makeRequest(body, model);
        if (testCase.url.isEmpty()) {
            ASSERT_FALSE(request);
            EXPECT_EQ(request.error().title, "Invalid URL");
            EXPECT_TRUE(request.error().message.contains(QStringLiteral("not a valid address")));
            // A refused request has no value, so the comparison of addresses below must not be
            // reached.
            continue;
        }
        ASSERT_TRUE(request) << request.error().message.toStdString();
        EXPECT_EQ(request.value().url.toString(), testCase.url);
    }
}

// Covers the stored key from the keyring to the header. A key that is missing, unusable or
// unreadable has to stop the request before it is sent, with a message that tells the cause.
TEST_F(CloudStateTest, TheParlavinettoServiceGetsTheStoredKeyOrNoRequestAtAll) {
    struct Case {
        const char* name;
        std::optional<QString> stored; // none: no keyring item
        bool keyringFails;
        QByteArray authorization; // empty: the request fails before it is sent
        QString messagePart;
    };
    // White space around the key is trimmed, so a key of one blank counts as no key and gets the
    // same message. A line break inside the key cannot be trimmed away; in a header it would end
    // the line and start another header, so the key is refused.
    const std::vector<Case> cases = {
        {"a stored key", QStringLiteral("pk-2"), false, "Bearer pk-2", {}},
        {"white space around the key", QStringLiteral("  pk-3\n"), false, "Bearer pk-3", {}},
        {"no key", std::nullopt, false, {}, QStringLiteral("account = \"parlavinetto-service\"")},
        {"an empty key",
         QStringLiteral(" "),
         false,
         {},
         QStringLiteral("account = \"parlavinetto-service\"")},
        {"a key that would break its header",
         QStringLiteral("pk\r\nX-Other: 1"),
         false,
         {},
         QStringLiteral("control character")},
        {"a keyring that cannot be read",
         QStringLiteral("pk-4"),
         true,
         {},
         QStringLiteral("could not be read from the keyring: keyring locked")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The store has to work while the case is set up, whatever the case before left behind.
        secrets->setFailing(false);
        // Removing also has to succeed when nothing is stored, as in the case that follows the one
        // without a key.
        ASSERT_TRUE(secrets->remove(ParlavinettoServiceKey::keyringAccount));
        if (testCase.stored) {
            ASSERT_TRUE(secrets->store(ParlavinettoServiceKey::keyringAccount, QStringLiteral("k"),
                                       *testCase.stored));
        }
        // Switched on only after the key has been stored: this case is about a key that exists but
        // cannot be read.
        secrets->setFailing(testCase.keyringFails);
        modes.model = chatModel(IntelligenceProvider::parlavinetto(), IntelligenceProvider::openai());
        server.setReply("POST", "/v1/chat/completions",
                        FixtureHttpServer::Reply::chunked(200, {openAIEvent(QStringLiteral("ok"))}));
        const size_t requestsBefore = server.requests().size();
        const size_t alertsBefore = alerts->shown().size();
        const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
        // The cases with an expected header end here; what follows is for those that must fail.
        if (!testCase.authorization.isEmpty()) {
            EXPECT_EQ(outcome.completed, QStringLiteral("ok"));
            ASSERT_EQ(server.requests().size(), requestsBefore + 1);
            EXPECT_EQ(server.requests().back().header("Authorization"), testCase.authorization);
            continue;
        }
        EXPECT_FALSE(outcome.completed);
        ASSERT_TRUE(outcome.failed);
        EXPECT_TRUE(outcome.failed->contains(testCase.messagePart)) << outcome.failed->toStdString();
        EXPECT_EQ(server.requests().size(), requestsBefore) << "nothing is sent without the key";
        // The alert may be shown later than the failure callback runs, so the test waits for it
        // instead of counting at once.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == alertsBefore + 1; }));
        EXPECT_EQ(alerts->shown().back().request.messageText, "Missing parlavinetto service key");
        // Alert and callback carry the same text, so the user reads the cause the caller was
        // given.
        EXPECT_EQ(alerts->shown().back().request.informativeText, *outcome.failed);
    }
    secrets->setFailing(false);
}

TEST_F(CloudStateTest, StreamedOpenAIRepliesInAwkwardPieces) {
    const QByteArray two = openAIEvent(QStringLiteral("Hello")) + openAIEvent(QStringLiteral(", wörld"));
    // Finds the first of the two UTF-8 bytes of the ö. A result of -1 would mean that the
    // character was escaped and that the cut below tests nothing.
    const qsizetype umlaut = two.indexOf("\xc3\xb6");
    ASSERT_GT(umlaut, 0);
    // The first cut falls after 7 bytes, right behind the opening brace of the JSON. The second
    // falls one byte after the start of the ö, so its two bytes arrive in different chunks.
    // Decoding chunk by chunk would damage the character; the bytes have to be joined into a line
    // first.
    EXPECT_EQ(
        streamedAnswer({two.left(7), two.mid(7, umlaut + 1 - 7), two.mid(umlaut + 1), "data: [DONE]\n\n"}),
        "Hello, wörld")
        << "a line cut in the middle, and a character cut between its bytes";

    const QByteArray crlf = openAIEvent(QStringLiteral("a")).replace("\n\n", "\r\n\r\n");
    // The lines without text must add nothing and must not end the reply. The last event holds the
    // prefix of a data line inside its text, where it has to be kept.
    EXPECT_EQ(streamedAnswer({": keep-alive\n\nevent: message\n", crlf,
                              "data: {\"choices\":[]}\n\ndata: {\"choices\":[{\"delta\":{}}]}\n\n",
                              openAIEvent(QStringLiteral("data: b"))}),
              "adata: b")
        << "comments, event names, carriage returns, empty choices and a text holding \"data:\"";

    // Both line feeds are cut off, so the line is still open when the reply ends. Its text must
    // come out then and not be lost.
    EXPECT_EQ(streamedAnswer({openAIEvent(QStringLiteral("no final line feed")).chopped(2)}),
              "no final line feed");
}

TEST_F(CloudStateTest, StreamedAnthropicReply) {
    modes.model = chatModel(IntelligenceProvider::anthropic(), IntelligenceProvider::anthropic());
    // Only the content deltas add text; the start, ping and stop events add none. The second delta
    // has no type of its own and still counts, so its text is what matters.
    const QByteArray stream =
        "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"m\"}}\n\n"
        "event: content_block_delta\ndata: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Dear \"}}\n\n"
        "event: ping\ndata: {\"type\":\"ping\"}\n\n"
        "event: content_block_delta\ndata: "
        "{\"type\":\"content_block_delta\",\"delta\":{\"text\":\"Ana\"}}\n\n"
        "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    std::vector<QByteArray> pieces;
    // 23 bytes is no multiple of any line here by design of the format, so event names, keys and
    // texts get cut at arbitrary places.
    for (qsizetype start = 0; start < stream.size(); start += 23) {
        pieces.push_back(stream.mid(start, 23));
    }
    server.setReply("POST", "/v1/chat/completions", FixtureHttpServer::Reply::chunked(200, pieces));
    const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    EXPECT_EQ(outcome.completed, QStringLiteral("Dear Ana"));
    ASSERT_FALSE(outcome.updates.empty());
    // An update carries the answer so far, so the last one has to equal the completion.
    EXPECT_EQ(outcome.updates.back().first, "Dear Ana");
}

TEST_F(CloudStateTest, FailuresAreReportedAndNeverBecomeTheAnswer) {
    const QString tooLargeMessage = QStringLiteral("Error received from OpenAI API: The service's answer is "
                                                   "larger than 16 MB, the most this request reads.");
    // 4096 bytes over the bound and, with the next assignment, without a length in its headers.
    // The client cannot refuse it up front and has to notice while the bytes arrive.
    FixtureHttpServer::Reply tooLargeUnannounced =
        FixtureHttpServer::Reply::generated(CloudState::maximumReplyBytes + 4096, "data: ");
    tooLargeUnannounced.announcedLength = std::optional<qint64>();
    struct Case {
        const char* name;
        FixtureHttpServer::Reply reply;
        QString message;
        QString alertTitle;
    };
    // The message is the service's own if the body holds an error object, and the HTTP status if
    // it does not. An error status wins over a complete answer in the body, and an error object
    // wins over a success status. The filler of 2097152 bytes is twice the longest line the reader
    // keeps. Of the 5000-character message the first 200 are shown, followed by the full count.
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
        {"a line longer than the reader keeps",
         FixtureHttpServer::Reply::chunked(
             200, {openAIEvent(QStringLiteral("partial ")), QByteArray(2 << 20, 'q')}),
         QStringLiteral("Error received from OpenAI API: the reply holds a line longer than 1048576 bytes"),
         QStringLiteral("Language model failed")},
        {"an HTTP error status with a body that is no JSON",
         FixtureHttpServer::Reply::text(500, "<html>Internal error</html>", "text/html"),
         QStringLiteral("Error received from OpenAI API: HTTP status 500"),
         QStringLiteral("Language model failed")},
        {"an error object with a success status",
         FixtureHttpServer::Reply::text(200, R"({"error":{"message":"Overloaded"}})", "application/json"),
         QStringLiteral("Error received from OpenAI API: Overloaded"),
         QStringLiteral("Language model failed")},
        {"an error status with a body of another form",
         FixtureHttpServer::Reply::text(404, R"({"detail":"Not Found"})", "application/json"),
         QStringLiteral("Error received from OpenAI API: HTTP status 404"),
         QStringLiteral("Language model failed")},
        {"an error status with a complete answer",
         FixtureHttpServer::Reply::text(503, completeAnswer, "application/json"),
         QStringLiteral("Error received from OpenAI API: HTTP status 503"),
         QStringLiteral("Language model failed")},
        {"an error status with an event stream", FixtureHttpServer::Reply::chunked(500, {"data: [DONE]\n\n"}),
         QStringLiteral("Error received from OpenAI API: HTTP status 500"),
         QStringLiteral("Language model failed")},
        {"a success status with a body that is no JSON",
         FixtureHttpServer::Reply::text(200, "{\"choices\":[", "application/json"),
         QStringLiteral("Error received from OpenAI API: the answer could not be read"),
         QStringLiteral("Language model failed")},
        {"a long message of the service",
         FixtureHttpServer::Reply::text(400, "{\"error\":{\"message\":\"" + QByteArray(5000, 'm') + "\"}}",
                                        "application/json"),
         QStringLiteral("Error received from OpenAI API: ") + QString(200, u'm') +
             QStringLiteral("… (5000 characters)"),
         QStringLiteral("Language model failed")},
        {"an answer that announces more than the bound",
         FixtureHttpServer::Reply::generated(CloudState::maximumReplyBytes + 1, "data: "), tooLargeMessage,
         QStringLiteral("Language model failed")},
        {"an answer that grows past the bound", tooLargeUnannounced, tooLargeMessage,
         QStringLiteral("Language model failed")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        modes.model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai());
        server.setReply("POST", "/v1/chat/completions", testCase.reply);
        // The presenter keeps the alerts of earlier cases, so one more than this number means
        // exactly one alert for this failure.
        const size_t alertsBefore = alerts->shown().size();
        const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
        EXPECT_FALSE(outcome.completed);
        EXPECT_EQ(outcome.failed, testCase.message);
        // Text that arrived before the failure may have been passed on, but an error must not show
        // up as part of the answer. Leaving out the first letter matches the word with a capital
        // and without.
        for (const auto& [answer, piece] : outcome.updates) {
            EXPECT_FALSE(answer.contains(QStringLiteral("rror"))) << answer.toStdString();
        }
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return alerts->shown().size() == alertsBefore + 1; }));
        EXPECT_EQ(alerts->shown().back().request.messageText, testCase.alertTitle);
        // The alert repeats the message given to the failure callback, word for word.
        EXPECT_EQ(alerts->shown().back().request.informativeText, testCase.message);
    }
}

// A server that does not stream answers with one JSON object: its message is the answer.
TEST_F(CloudStateTest, AStreamedOrACompleteAnswerIsTheCompletion) {
    // Streamed or whole, the answer has to reach the same callback. A whole answer in two pieces
    // shows that the body is collected before it is read.
    const struct {
        const char* name;
        FixtureHttpServer::Reply reply;
        QString completed;
    } cases[] = {
        {"streamed",
         FixtureHttpServer::Reply::chunked(200, {openAIEvent(QStringLiteral("Hello")), "data: [DONE]\n\n"}),
         QStringLiteral("Hello")},
        {"complete, not streamed", FixtureHttpServer::Reply::text(200, completeAnswer, "application/json"),
         QStringLiteral("Dear reader, hello.")},
        {"complete, in pieces",
         FixtureHttpServer::Reply::chunked(200, {completeAnswer.left(20), completeAnswer.mid(20)},
                                           "application/json"),
         QStringLiteral("Dear reader, hello.")},
        {"complete with empty choices: an empty answer",
         FixtureHttpServer::Reply::text(200, R"({"choices":[]})", "application/json"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        modes.model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai());
        server.setReply("POST", "/v1/chat/completions", c.reply);
        const Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
        // Empty choices are a completion with an empty text, not a failure, so the completed value
        // must be present even then.
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(outcome.completed, c.completed);
        // An empty answer may come without an update, so updates are expected only where there is
        // text.
        if (!c.completed.isEmpty()) {
            ASSERT_FALSE(outcome.updates.empty());
            EXPECT_EQ(outcome.updates.back().first, c.completed);
        }
    }
}

TEST_F(CloudStateTest, UnreachableServiceAndInvalidAddress) {
    // Starts a server just to learn a port and then destroys it. Nothing listens there any more,
    // so the connection is refused at once and the test does not have to sit out a timeout.
    auto closed = std::make_unique<FixtureHttpServer>();
    ASSERT_TRUE(closed->start());
    const quint16 port = closed->port();
    closed.reset();
    modes.model = chatModel(IntelligenceProvider::groq(), IntelligenceProvider::openai());
    ProviderAddressKeys::groq.write(QStringLiteral("http://127.0.0.1:%1").arg(port));
    Outcome outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    // The message names the provider, Groq, although the format is that of OpenAI.
    EXPECT_EQ(outcome.failed, QStringLiteral("Could not connect to Groq API"));
    EXPECT_FALSE(outcome.completed);
    // No alert was shown before in this test, so the first one to appear belongs to this failure.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !alerts->shown().empty(); }));
    EXPECT_EQ(alerts->shown().back().request.messageText, "Connection failed");

    modes.model = chatModel(IntelligenceProvider::openai(), IntelligenceProvider::openai());
    // The blank in the host makes the address invalid. The failure comes from building the
    // request, so the server's count must not change.
    ProviderAddressKeys::openai.write(QStringLiteral("https://a b"));
    const size_t requestsBefore = server.requests().size();
    outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    ASSERT_TRUE(outcome.failed);
    EXPECT_TRUE(outcome.failed->contains(QStringLiteral("not a valid address")));
    EXPECT_TRUE(outcome.failed->contains(QStringLiteral("openaiAddress"))) << "it names the setting";
    EXPECT_EQ(server.requests().size(), requestsBefore);

    // The models on this computer have no address: nothing, and no key, goes anywhere.
    Model local = chatModel(IntelligenceProvider::local(), IntelligenceProvider::openai());
    // The key is set to show that even a model with a key sends nothing when its provider has no
    // address.
    local.APIKey = QStringLiteral("k");
    modes.model = local;
    outcome = run(QStringLiteral("p"), {}, QStringLiteral("i"));
    EXPECT_EQ(outcome.failed, QStringLiteral("The Local API has no address"));
    EXPECT_EQ(server.requests().size(), requestsBefore);
}

TEST_F(CloudStateTest, WithoutAnActiveLanguageModelNothingIsSent) {
    modes.model.reset();
    bool called = false;
    // Called directly because run() expects a start. Without a model the return value is the whole
    // report: the caller gets false and none of the three callbacks.
    EXPECT_FALSE(cloud.process(
        QStringLiteral("p"), {}, QStringLiteral("i"), [&](const QString&, const QString&) { called = true; },
        [&](const QString&) { called = true; }, [&](const QString&) { called = true; }));
    // The condition never holds, so this waits out the full 50 milliseconds and gives a late
    // callback the time to show itself.
    TestEnvironment::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
