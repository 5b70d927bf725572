#pragma once

// The OpenAI-compatible audio-transcription upload: the recording as a WAV file in a multipart
// form, answered in the verbose JSON form with segments. Made through the main-thread HTTP
// client and waited for, so it is called from a background task.

#include "Platform/HttpClient.h"
#include "Speech/CloudSpeechClients.h"
#include "Speech/MultipartForm.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The upload for the samples; `diarize` changes nothing (the answer has no speakers). An invalid
// URL when the service address is not usable.
HttpRequest transcriptionUploadRequest(const QString& serviceAddress, const std::vector<float>& samples,
                                       const QString& language, const QString& apiKey,
                                       const QStringList& vocabulary, MultipartForm form = MultipartForm());

// The verbose JSON answer read leniently: a missing key or null reads as empty text, no segments
// or 0; a body that is not JSON reads as an empty answer.
Transcript decodeTranscriptionAnswer(const QByteArray& body);

// Fails on a transport error and on any status that is not a success; otherwise the decoded
// answer.
Result<Transcript, QString> transcriptionUploadResult(const HttpResponse& response);

class HttpUploadSpeechClient final : public UploadSpeechClient {
public:
    // The service address is read from the settings at every request.
    explicit HttpUploadSpeechClient(std::shared_ptr<HttpClient> client);

    Result<Transcript, QString> transcribeAudioSamplesOpenAI(const std::vector<float>& samples,
                                                             const QString& language, bool diarize,
                                                             const QString& apiKey,
                                                             const QStringList& vocabulary) override;

private:
    std::shared_ptr<HttpClient> client_;
};
