/*
 * Turns a prompt, example pairs and a transcript into one chat request and follows its reply.
 * `process` picks the body style and creates a shared `Call` with the stream reader, the growing
 * answer and the caller's handlers, so overlapping calls share no answer state. Chunks pass
 * through the reader to `onUpdate`; `finish` then judges the response and ends in `onComplete` or
 * `reportFailure`. A request that cannot be built skips the HTTP client and is reported through
 * the main queue.
 */
#include "Modes/CloudState.h"

#include "Core/Alerts.h"
#include "Core/ShortPrefix.h"
#include "Foundation/Logging.h"
#include "Modes/ChatStreamReader.h"
#include "Modes/ModeManager.h"
#include "Modes/ProviderEndpoint.h"
#include "Platform/MainQueue.h"

#include <QRegularExpression>

// The HTTP callbacks capture this struct and not the CloudState object, which is why `finish` and
// `reportFailure` are static.
struct CloudState::Call {
    ChatStreamReader reader;
    QString providerName;
    QString answer;
    UpdateHandler onUpdate;
    CompletionHandler onComplete;
    FailureHandler onFailure;
    std::shared_ptr<HttpTask> task;
};

namespace {

const QString invalidURLTitle = QStringLiteral("Invalid URL");

// An example with either side empty is skipped whole, so user and assistant turns stay paired:
// ("a", "b") and ("c", "") add two messages, not three.
void appendExamples(std::vector<ChatMessage>& messages, const std::vector<PromptExample>& examples) {
    for (const PromptExample& example : examples) {
        if (example.input.isEmpty() || example.output.isEmpty()) {
            continue;
        }
        messages.push_back({QStringLiteral("user"), example.input, std::nullopt});
        messages.push_back({QStringLiteral("assistant"), example.output, std::nullopt});
    }
}

} // namespace

CloudState::CloudState(ModeManager& modeManager, HttpClient& httpClient, HeaderSource serviceHeaders)
    : modeManager_(modeManager), httpClient_(httpClient), serviceHeaders_(std::move(serviceHeaders)) {}

ChatBody CloudState::makeOpenAIChatBody(const Model& model, const QString& prompt,
                                        const std::vector<PromptExample>& examples, const QString& input) {
    ChatBody body;
    // Only an unset `modelID` falls back to `id`; a set but empty one is sent as it is.
    body.model = model.modelID.value_or(model.id);
    if (!prompt.isEmpty()) {
        body.messages.push_back({QStringLiteral("system"), prompt, std::nullopt});
    }
    appendExamples(body.messages, examples);
    if (!input.isEmpty()) {
        body.messages.push_back({QStringLiteral("user"), input, std::nullopt});
    }
    return body;
}

// The prompt goes into the separate `system` field, not into a message. In Parla mode it becomes
// the user message instead, and `input` is left out.
ChatBody CloudState::makeAnthropicChatBody(const Model& model, const QString& prompt,
                                           const std::vector<PromptExample>& examples, const QString& input) {
    ChatBody body;
    body.model = model.modelID.value_or(model.id);
    appendExamples(body.messages, examples);
    if (modeManager_.isParlaModeActive()) {
        // The Parla prompt already carries the user's message.
        if (!prompt.isEmpty()) {
            body.messages.push_back({QStringLiteral("user"), prompt, std::nullopt});
        }
    } else {
        if (!input.isEmpty()) {
            body.messages.push_back({QStringLiteral("user"), input, std::nullopt});
        }
        body.system = prompt;
    }
    // The Anthropic API requires this field; an answer that reaches 2048 tokens is cut there.
    body.max_tokens = 2048;
    return body;
}

Result<HttpRequest, CloudState::RequestFailure> CloudState::makeRequest(const ChatBody& body,
                                                                        const Model& model) const {
    const IntelligenceProvider& provider = model.provider;
    const QString path = model.completionPath.value_or(QStringLiteral("/not-found"));
    static const QRegularExpression pathPattern(QStringLiteral(R"(^/[A-Za-z0-9._~!$&'()*+,;=:@%/-]*$)"));
    // A "?" or "#" fails the pattern, so the path cannot add a query or fragment. ".." is refused
    // only as a whole segment: "/v1/../x" fails, "/v1/a..b" passes.
    if (!pathPattern.match(path).hasMatch() || path.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return fail(RequestFailure{
            invalidURLTitle,
            QStringLiteral("The %1 API path \"%2\" is not a valid path").arg(provider.name, path)});
    }

    Headers headers;
    // An empty key counts as none, and the request then goes out without authorization. A key set
    // for a provider not named below is not sent.
    const bool hasKey = model.APIKey && !model.APIKey->isEmpty();
    if (hasKey && (provider.id == IntelligenceProvider::openai().id ||
                   provider.id == IntelligenceProvider::groq().id)) {
        headers = {{"Authorization", "Bearer " + model.APIKey->toUtf8()}};
    }
    if (hasKey && provider.id == IntelligenceProvider::anthropic().id) {
        headers = {{"x-api-key", model.APIKey->toUtf8()}, {"anthropic-version", "2023-06-01"}};
    }
    const bool service = provider.id == IntelligenceProvider::parlavinetto().id;
    if (service) {
        // Calling an empty std::function would throw, so an absent header source becomes an
        // ordinary failure.
        Result<Headers, QString> supplied =
            serviceHeaders_
                ? serviceHeaders_()
                : Result<Headers, QString>(
                      fail(QStringLiteral("No key of the %1 service is available").arg(provider.name)));
        if (!supplied) {
            return fail(RequestFailure{QStringLiteral("Missing %1 service key").arg(provider.name),
                                       supplied.error()});
        }
        headers = std::move(supplied).value();
    }

    // Must run before Content-Type is appended: the last argument tells whether there are
    // authorization headers, and would otherwise be true for every request.
    const Result<QUrl, QString> url = providerEndpoint(provider, path, !headers.isEmpty());
    if (!url) {
        return fail(RequestFailure{invalidURLTitle, url.error()});
    }
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));

    HttpRequest request;
    request.url = url.value();
    request.method = "POST";
    request.body = body.encoded();
    request.timeout = requestTimeout;
    request.redirects = HttpRequest::Redirects::sameOriginOnly;
    request.maximumBodyBytes = maximumReplyBytes;
    request.headers = headers;
    return request;
}

// True means that the outcome arrives through the callbacks, not that a request was sent.
bool CloudState::process(const QString& prompt, const std::vector<PromptExample>& examples,
                         const QString& input, UpdateHandler onUpdate, CompletionHandler onComplete,
                         FailureHandler onFailure) {
    const std::optional<Model> model = modeManager_.activeLanguageModel();
    if (!model) {
        return false;
    }
    // The body and reader style follow the model's `format`, while the key headers follow its
    // `provider`; the two may differ.
    const bool anthropic = model->format.id == IntelligenceProvider::anthropic().id;
    const ChatBody body = anthropic ? makeAnthropicChatBody(*model, prompt, examples, input)
                                    : makeOpenAIChatBody(*model, prompt, examples, input);

    // Built before the request, because a failure to make the request also needs `onFailure`. The
    // handlers are moved in here and must not be used from the parameters afterwards.
    auto call = std::make_shared<Call>(Call{
        ChatStreamReader(anthropic ? ChatStreamReader::Style::anthropic : ChatStreamReader::Style::openAI),
        model->provider.name, QString(), std::move(onUpdate), std::move(onComplete), std::move(onFailure),
        nullptr});

    Result<HttpRequest, RequestFailure> request = makeRequest(body, *model);
    if (!request) {
        const RequestFailure failure = request.error();
        Logging::error({failure.message});
        // Queued so that the caller has its return value before `onFailure` runs.
        MainQueue::async([call, failure] { reportFailure(call, failure.title, failure.message); });
        return true;
    }
    call->task = httpClient_.stream(
        request.value(),
        [call](const QByteArray& chunk) {
            // After an error the remaining chunks are ignored; `finish` reports it once.
            if (call->reader.errorMessage()) {
                return;
            }
            const QString delta = call->reader.feed(chunk);
            // A JSON body gives no updates while it arrives; its text comes from the reader's
            // `finish`.
            if (call->reader.errorMessage() || call->reader.isJsonBody()) {
                return;
            }
            // Pieces "Hel" and "lo" give the updates ("Hel", "Hel") and ("Hello", "lo").
            call->answer += delta;
            if (call->onUpdate) {
                call->onUpdate(call->answer, delta);
            }
        },
        [call](const HttpResponse& response) { finish(call, response); });
    return true;
}

void CloudState::finish(const std::shared_ptr<Call>& call, const HttpResponse& response) {
    // Drops the task (and with it this handler's captures) once the call is over.
    const std::shared_ptr<HttpTask> task = std::exchange(call->task, nullptr);
    const auto failed = [&call](const QString& detail) {
        const QString message =
            QStringLiteral("Error received from %1 API: %2").arg(call->providerName, detail);
        Logging::error({message});
        reportFailure(call, QStringLiteral("Language model failed"), message);
    };
    // Tested before `errorDescription`, so that an oversized reply is not reported as a failed
    // connection.
    if (response.bodyTooLarge) {
        failed(response.errorDescription.value_or(QString()));
        return;
    }
    if (response.errorDescription) {
        Logging::error({"Failure in stream response", *response.errorDescription});
        reportFailure(call, QStringLiteral("Connection failed"),
                      QStringLiteral("Could not connect to %1 API").arg(call->providerName));
        return;
    }
    const bool success = response.status >= 200 && response.status < 300;
    const QString status = QStringLiteral("HTTP status %1").arg(response.status);
    // Ending the reader can itself bring up an error, so the error is read again right after.
    const QString lastDelta = call->reader.errorMessage() ? QString() : call->reader.finish();
    if (const std::optional<QString>& error = call->reader.errorMessage()) {
        // The service's own words, as far as a log line and an alert show them.
        if (!error->isEmpty()) {
            failed(shortPrefix(*error));
        } else {
            // With no message from the service, status 200 gives "the answer could not be read"
            // and status 500 gives "HTTP status 500".
            failed(success ? QStringLiteral("the answer could not be read") : status);
        }
        return;
    }
    // Updates may already have gone out by now, but the gathered text is not delivered as the
    // final answer.
    if (!success) {
        failed(status);
        return;
    }
    // Text released only by the end of the reply, such as a whole JSON answer, still goes out as
    // an update before `onComplete`.
    if (!lastDelta.isEmpty()) {
        call->answer += lastDelta;
        if (call->onUpdate) {
            call->onUpdate(call->answer, lastDelta);
        }
    }
    if (call->onComplete) {
        call->onComplete(call->answer);
    }
}

// Does not log: callers do that first, with whatever detail the alert leaves out.
void CloudState::reportFailure(const std::shared_ptr<Call>& call, const QString& title,
                               const QString& message) {
    showErrorAlert(title, message);
    if (call->onFailure) {
        call->onFailure(message);
    }
}
