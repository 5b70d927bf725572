#pragma once

// The custom-model sheet's two network operations: the connection test, which asks the chosen
// provider whether it accepts a key (for the local Ollama server, whether it answers), and the
// listing of the models that the Ollama server offers. Each sends at most one request through
// the HTTP client, to the provider's base address of the settings (providerEndpoint), and
// answers a plain value on the main thread; what went wrong goes to the log, and the test also
// hands the reason to its caller so the sheet can say why.
//
// Only HTTP status 200 passes a test. The probe of each provider:
//   openai     GET  /v1/models          Authorization: Bearer <key>
//   groq       GET  /openai/v1/models   Authorization: Bearer <key>
//   ollama     GET  /api/tags
//   anthropic  POST /v1/messages        x-api-key, content-type, anthropic-version; a one-token message
// Any other provider id fails without a request.

#include "Models/ModelID.h"
#include "Platform/HttpClient.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ProviderConnection {

inline constexpr std::chrono::milliseconds defaultTimeout{60000};

// The probe request of the provider with this key; none for an unknown provider, a base address
// that cannot be used, or one that would send the key unencrypted to another machine.
std::optional<HttpRequest> connectionRequest(const QString& providerID, const QString& key);

struct Outcome {
    bool passed = false;
    QString reason; // why it failed, for the user; empty when it passed
};

// Sends the probe; `completion` runs once, on the main thread, unless the task is cancelled
// (then it runs with a failed outcome too). Without a client or a request it fails from the
// event loop, and returns no task.
std::shared_ptr<HttpTask> testConnection(HttpClient* client, const QString& providerID, const QString& key,
                                         std::chrono::milliseconds timeout,
                                         std::function<void(const Outcome&)> completion);

// The models of a tag list: each element of the array "models" gives one language model whose id
// and name are its "name" (empty when missing). A body that is not JSON is logged and gives none.
std::vector<ModelID> parseOllamaModels(const QByteArray& body);

// Asks the Ollama server for its tag list; an empty list on any failure.
std::shared_ptr<HttpTask> fetchOllamaModels(HttpClient* client, std::chrono::milliseconds timeout,
                                            std::function<void(const std::vector<ModelID>&)> completion);

} // namespace ProviderConnection
