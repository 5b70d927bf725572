#pragma once

// A request of the main-thread HTTP client made from a background task that waits for the
// answer. The cloud speech clients run on the dictation's transcription task, never on the
// main thread.

#include "Platform/HttpClient.h"

#include <memory>

// The completed response. On the main thread nothing is sent (waiting there would stop the
// very loop that delivers the answer): the response then carries an error description.
HttpResponse sendAndWait(const std::shared_ptr<HttpClient>& client, const HttpRequest& request);

// A short text for a response that is not a success: the transport error, or the status.
QString describeFailure(const HttpResponse& response);
