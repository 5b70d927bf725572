#pragma once

// Rewrites a transcript with a cloud chat model: builds the request body in the OpenAI or the
// Anthropic style (chosen by the model's format), posts it as one streamed request and reports the
// growing answer, then the final one. Every call reads the active language model anew and keeps
// its own answer; nothing is kept between calls.
//
// Every request goes to the base address of its provider's setting (providerEndpoint): the
// parlavinetto service (the "pv-" models) at `parlavinettoServiceAddress`, with the headers of
// the header source, which reads the service's key; OpenAI, Anthropic, Groq and Ollama at
// `openaiAddress`, `anthropicAddress`, `groqAddress` and `ollamaAddress`. A request that carries a
// key goes unencrypted only to this machine.
//
// The reply is either streamed (server-sent events) or one JSON object with the whole answer;
// it is read up to `maximumReplyBytes`.
//
// Failures never become the answer: an unreachable service, an HTTP error status, an error body,
// an error event in the stream or a reply past its bound is logged (a service's message only as
// its first characters), shown in an alert and reported through `onFailure`
// (then `onComplete` is not called), so the caller can deliver the transcript instead. A request
// that cannot be made (an invalid address, no key for the parlavinetto service) fails the same
// way without reaching the network.
//
// Threads: main thread only; every callback runs there, after `process` has returned.

#include "Foundation/Result.h"
#include "Models/Model.h"
#include "Modes/ChatBody.h"
#include "Modes/PromptExample.h"
#include "Platform/HttpClient.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ModeManager;

class CloudState {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // The authorization headers of requests to the parlavinetto service, or why there are none
    // (as shown to the user).
    using HeaderSource = std::function<Result<Headers, QString>()>;
    // The whole answer so far, then the piece just added.
    using UpdateHandler = std::function<void(const QString& answer, const QString& piece)>;
    using CompletionHandler = std::function<void(const QString& answer)>;
    // What went wrong, as shown to the user.
    using FailureHandler = std::function<void(const QString& message)>;

    // Why a request could not be made, as shown in the alert.
    struct RequestFailure {
        QString title;
        QString message;
    };

    // A request fails when no byte moves for this long.
    static constexpr std::chrono::milliseconds requestTimeout{60000};
    // The most bytes of a reply: tens of thousands of streamed words.
    static constexpr qint64 maximumReplyBytes = 16 * 1024 * 1024;

    CloudState(ModeManager& modeManager, HttpClient& httpClient, HeaderSource serviceHeaders = {});
    virtual ~CloudState() = default;

    ModeManager& modeManager() { return modeManager_; }

    // Starts the request and returns true; false (and no callback ever) when no language model
    // is active.
    virtual bool process(const QString& prompt, const std::vector<PromptExample>& examples,
                         const QString& input, UpdateHandler onUpdate, CompletionHandler onComplete,
                         FailureHandler onFailure);

    static ChatBody makeOpenAIChatBody(const Model& model, const QString& prompt,
                                       const std::vector<PromptExample>& examples, const QString& input);
    ChatBody makeAnthropicChatBody(const Model& model, const QString& prompt,
                                   const std::vector<PromptExample>& examples, const QString& input);

    // The request for `body`, or why no request can be made (an invalid address or path, or no
    // headers for the parlavinetto service).
    Result<HttpRequest, RequestFailure> makeRequest(const ChatBody& body, const Model& model) const;

private:
    struct Call;
    static void finish(const std::shared_ptr<Call>& call, const HttpResponse& response);
    static void reportFailure(const std::shared_ptr<Call>& call, const QString& title,
                              const QString& message);

    ModeManager& modeManager_;
    HttpClient& httpClient_;
    HeaderSource serviceHeaders_;
};
