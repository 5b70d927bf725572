#include "Speech/CloudSpeechWiring.h"

#include "Core/MainThreadCall.h"
#include "Speech/OpenAITranscription.h"
#include "Speech/PrerecordedTranscription.h"

#include <QCoreApplication>

Result<QString, QString> readSpeechServiceKey(const std::shared_ptr<SecretStore>& secrets) {
    if (!secrets) {
        return fail(QStringLiteral("no keyring is available"));
    }
    auto stored = callOnMainThread(QCoreApplication::instance(),
                                   [secrets] { return secrets->read(speechServiceKeyAccount); });
    if (!stored) {
        return fail(QStringLiteral("the keyring could not be read"));
    }
    if (!stored->ok()) {
        return fail(stored->error());
    }
    const std::optional<QString>& key = stored->value();
    if (!key || key->isEmpty()) {
        return fail(QStringLiteral("no key of the speech service is stored"));
    }
    return *key;
}

CloudSpeechClients makeCloudSpeechClients(std::shared_ptr<HttpClient> http,
                                          std::shared_ptr<SecretStore> secrets) {
    CloudSpeechClients clients;
    clients.prerecorded = std::make_shared<HttpPrerecordedSpeechClient>(http);
    clients.upload = std::make_shared<HttpUploadSpeechClient>(http);
    clients.speechServiceKey = [secrets] { return readSpeechServiceKey(secrets); };
    return clients;
}
