#pragma once

// The pre-recorded request of the streaming speech service: the whole recording as one WAV body,
// answered with words. The request is made through the main-thread HTTP client and waited for,
// so it is called from a background task (the dictation's transcription task).

#include "Platform/HttpClient.h"
#include "Speech/CloudSpeechClients.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The request for the samples; an invalid URL when the service address is not usable.
HttpRequest prerecordedRequest(const QString& serviceAddress, const std::vector<float>& samples,
                               const QString& language, bool diarize, const std::optional<QString>& model,
                               const QStringList& keywords, const QString& apiKey);

// Turns the service's answer into the transcript; fails on a transport error, on any status but
// 200, and on an answer that does not decode.
Result<Transcript, QString> prerecordedResult(const HttpResponse& response);

class HttpPrerecordedSpeechClient final : public PrerecordedSpeechClient {
public:
    // The service address is read from the settings at every request.
    explicit HttpPrerecordedSpeechClient(std::shared_ptr<HttpClient> client);

    Result<Transcript, QString> transcribeAudioSamplesDeepgram(const std::vector<float>& samples,
                                                               const QString& language, bool diarize,
                                                               const std::optional<QString>& model,
                                                               const QStringList& keywords,
                                                               const QString& apiKey) override;

private:
    std::shared_ptr<HttpClient> client_;
};
