#pragma once

// What the dictation needs of the cloud speech services: the pre-recorded request of the
// streaming speech service, the OpenAI-compatible upload, and the lookup of the speech service's
// key. The dictation calls them from its transcription task, off the main thread, and waits for
// the answer; an implementation that does its network work on the main thread must therefore
// never be called from it. Every failure comes back as an error text, which the dictation logs
// before it goes on with an empty transcript.

#include "Foundation/Result.h"
#include "Speech/TranscriptAssembly.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PrerecordedSpeechClient {
public:
    virtual ~PrerecordedSpeechClient() = default;

    // One word per segment (its punctuated form, start, end and confidence; no speaker). Fails
    // when the request fails or the service answers with another status than 200.
    virtual Result<Transcript, QString> transcribeAudioSamplesDeepgram(const std::vector<float>& samples,
                                                                       const QString& language, bool diarize,
                                                                       const std::optional<QString>& model,
                                                                       const QStringList& keywords,
                                                                       const QString& apiKey) = 0;
};

class UploadSpeechClient {
public:
    virtual ~UploadSpeechClient() = default;

    // Uploads the samples as a WAV file with the words joined by ", " as the prompt; one segment
    // per returned segment (text, start, end). Fails with the request's error.
    virtual Result<Transcript, QString> transcribeAudioSamplesOpenAI(const std::vector<float>& samples,
                                                                     const QString& language, bool diarize,
                                                                     const QString& apiKey,
                                                                     const QStringList& vocabulary) = 0;
};

// The clients the dictation is wired with. A missing client or key lookup takes the failure
// path, like a failed request.
struct CloudSpeechClients {
    std::shared_ptr<PrerecordedSpeechClient> prerecorded;
    std::shared_ptr<UploadSpeechClient> upload;
    // The key of the streaming speech service (used by the pre-recorded request).
    std::function<Result<QString, QString>()> speechServiceKey;
};
