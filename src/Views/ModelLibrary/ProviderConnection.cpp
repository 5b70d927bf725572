/*
 * Builds the requests that probe a provider or list the Ollama models, sends them through the
 * caller's HttpClient and turns each response into a plain value. Both senders rest on getRequest,
 * which resolves the address and sets the redirect rule; connectionRequest picks path and headers
 * by provider id, and the senders add the timeout and the size limit. When there is no request or
 * no client, the completion is queued on the main queue and a null task is returned, so on that
 * path it does not run inside the call.
 */
#include "Views/ModelLibrary/ProviderConnection.h"

#include "Foundation/Logging.h"
#include "Modes/ProviderEndpoint.h"
#include "Platform/MainQueue.h"

#include <nlohmann/json.hpp>

namespace {

// A tag list names a few hundred models at most.
constexpr qint64 maximumTagListBytes = 4 * 1024 * 1024;
// A probe's answer is only looked at for its status.
constexpr qint64 maximumProbeAnswerBytes = 1024 * 1024;

// None when the provider's address is not usable, or would send the key unencrypted to another
// machine.
std::optional<HttpRequest> getRequest(const IntelligenceProvider& provider, const QString& path,
                                      const QList<QPair<QByteArray, QByteArray>>& headers) {
    // Having headers stands for carrying a key: the Ollama calls pass none, the others pass their
    // key in them. A header added to a keyless request would therefore put it under the rules for
    // keys, both here and in the redirect choice below.
    const Result<QUrl, QString> url = providerEndpoint(provider, path, !headers.isEmpty());
    if (!url) {
        Logging::error({url.error()});
        return std::nullopt;
    }
    HttpRequest request;
    request.url = url.value();
    request.headers = headers;
    // A key never follows a redirect to another host.
    request.redirects =
        headers.isEmpty() ? HttpRequest::Redirects::follow : HttpRequest::Redirects::sameOriginOnly;
    return request;
}

QByteArray anthropicProbeBody() {
    // The explicit json::array keeps "messages" a list holding one object,
    // [{"role":"user","content":"Test"}]. One token is enough because only the status of the
    // answer counts.
    const nlohmann::json body{{"model", "claude-3-haiku-20240307"},
                              {"max_tokens", 1},
                              {"messages", nlohmann::json::array({{{"role", "user"}, {"content", "Test"}}})}};
    return QByteArray::fromStdString(body.dump());
}

// Meant for a response that did not pass. A transport error goes first, since the status says
// nothing useful then; without one, a status of 401 gives "The server answered with HTTP status
// 401."
QString failureReason(const HttpResponse& response) {
    if (response.errorDescription) {
        return *response.errorDescription;
    }
    return QStringLiteral("The server answered with HTTP status %1.").arg(response.status);
}

} // namespace

std::optional<HttpRequest> ProviderConnection::connectionRequest(const QString& providerID,
                                                                 const QString& key) {
    // Built before the provider is known, but only the openai and groq branches send it; anthropic
    // takes the bare key in its own header.
    const QByteArray bearer = "Bearer " + key.toUtf8();
    if (providerID == IntelligenceProvider::openai().id) {
        return getRequest(IntelligenceProvider::openai(), QStringLiteral("/v1/models"),
                          {{"Authorization", bearer}});
    }
    if (providerID == IntelligenceProvider::groq().id) {
        return getRequest(IntelligenceProvider::groq(), QStringLiteral("/openai/v1/models"),
                          {{"Authorization", bearer}});
    }
    if (providerID == IntelligenceProvider::ollama().id) {
        // The key is ignored here, so the test shows only that the server answers.
        return getRequest(IntelligenceProvider::ollama(), QStringLiteral("/api/tags"), {});
    }
    if (providerID == IntelligenceProvider::anthropic().id) {
        std::optional<HttpRequest> request =
            getRequest(IntelligenceProvider::anthropic(), QStringLiteral("/v1/messages"),
                       {{"x-api-key", key.toUtf8()},
                        {"content-type", "application/json"},
                        {"anthropic-version", "2023-06-01"}});
        // The request is empty when the address was refused, and must not be dereferenced then.
        // Otherwise getRequest has filled in only address, headers and redirects, so the method
        // and body are set here.
        if (request) {
            request->method = "POST";
            request->body = anthropicProbeBody();
        }
        return request;
    }
    return std::nullopt;
}

std::shared_ptr<HttpTask> ProviderConnection::testConnection(HttpClient* client, const QString& providerID,
                                                             const QString& key,
                                                             std::chrono::milliseconds timeout,
                                                             std::function<void(const Outcome&)> completion) {
    std::optional<HttpRequest> request = connectionRequest(providerID, key);
    // A missing client decides the reason even when the request is missing too: an unknown
    // provider without a client reports the network, not the provider.
    if (!request || !client) {
        const QString reason = client ? QStringLiteral("This provider cannot be tested.")
                                      : QStringLiteral("No network access is available.");
        // Queued so that the caller has its return value before the completion runs. The lambda
        // copies both values because the locals are gone by then.
        MainQueue::async([completion, reason] { completion(Outcome{false, reason}); });
        return nullptr;
    }
    request->timeout = timeout;
    request->maximumBodyBytes = maximumProbeAnswerBytes;
    // Taken out now so that the callback needs this flag only and not the whole request.
    const bool post = request->method == "POST";
    return client->send(*request, [completion, post](const HttpResponse& response) {
        if (response.errorDescription) {
            const QString line = QStringLiteral("Request failed ") + *response.errorDescription;
            // A failed POST probe is logged at debug level and a failed GET at error level. The
            // status of an answered POST is not logged at all; the caller still gets the reason
            // through the outcome.
            post ? Logging::debug({line}) : Logging::error({line});
        } else if (!post) {
            Logging::debug({QStringLiteral("HTTP Response ") + QString::number(response.status)});
        }
        // Other success codes fail as well: a 204 without an error gives passed = false and a
        // reason naming status 204.
        const bool passed = !response.errorDescription && response.status == 200;
        completion(Outcome{passed, passed ? QString() : failureReason(response)});
    });
}

std::vector<ModelID> ProviderConnection::parseOllamaModels(const QByteArray& body) {
    nlohmann::json document;
    try {
        // Parsing takes a begin and an end pointer, so the body needs no terminating zero. Only
        // parse errors are caught; the code below checks each type before reading it, so that
        // well-formed JSON of another shape gives no models instead of an exception.
        document = nlohmann::json::parse(body.constData(), body.constData() + body.size());
    } catch (const nlohmann::json::parse_error& error) {
        Logging::error({QStringLiteral("Error parsing JSON: ") + QString::fromUtf8(error.what())});
        return {};
    }
    std::vector<ModelID> models;
    if (!document.is_object()) {
        return models;
    }
    const auto list = document.find("models");
    if (list == document.end() || !list->is_array()) {
        return models;
    }
    // Each element gives one entry, in the order of the list, so the result is as long as the
    // array. For example [{"name":"a"}, {"size":1}, 7] gives three models, with the ids "a", ""
    // and "".
    for (const nlohmann::json& element : *list) {
        QString name;
        if (element.is_object()) {
            const auto found = element.find("name");
            if (found != element.end() && found->is_string()) {
                name = QString::fromStdString(found->get<std::string>());
            }
        }
        models.push_back(ModelID{name, name, ModelType::language});
    }
    return models;
}

std::shared_ptr<HttpTask>
ProviderConnection::fetchOllamaModels(HttpClient* client, std::chrono::milliseconds timeout,
                                      std::function<void(const std::vector<ModelID>&)> completion) {
    std::optional<HttpRequest> request =
        getRequest(IntelligenceProvider::ollama(), QStringLiteral("/api/tags"), {});
    if (!request || !client) {
        MainQueue::async([completion] { completion({}); });
        return nullptr;
    }
    request->timeout = timeout;
    request->maximumBodyBytes = maximumTagListBytes;
    return client->send(*request, [completion](const HttpResponse& response) {
        if (response.errorDescription) {
            Logging::error({QStringLiteral("Request failed ") + *response.errorDescription});
            // The caller gets no reason: a failure and a server without models both arrive as an
            // empty list, and only the log tells them apart.
            completion({});
            return;
        }
        completion(parseOllamaModels(response.body));
    });
}
