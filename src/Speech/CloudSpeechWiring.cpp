/*
 * Assembles the cloud speech clients and supplies their key through a function rather than as a
 * value. Both HTTP clients share one HttpClient, and each call of the key function goes back to
 * the secret store, since nothing is cached here.
 */
#include "Speech/CloudSpeechWiring.h"

#include "Core/MainThreadCall.h"
#include "Core/TextUtilities.h"
#include "Speech/OpenAITranscription.h"
#include "Speech/PrerecordedTranscription.h"

#include <QCoreApplication>

Result<QString, QString> readSpeechServiceKey(const std::shared_ptr<SecretStore>& secrets) {
    if (!secrets) {
        return fail(QStringLiteral("no keyring is available"));
    }
    // Failure has two layers: `stored` is empty when the call brought back no result, and the
    // result inside it carries the store's own error.
    auto stored = callOnMainThread(QCoreApplication::instance(),
                                   [secrets] { return secrets->read(speechServiceKeyAccount); });
    if (!stored) {
        return fail(QStringLiteral("the keyring could not be read"));
    }
    if (!stored->ok()) {
        return fail(stored->error());
    }
    // Piped into secret-tool, the key is stored with the line end after it.
    const QString key = stored->value().value_or(QString()).trimmed();
    if (key.isEmpty()) {
        return fail(QStringLiteral("no key of the speech service is stored"));
    }
    // Trimming comes first, so "abc\n" passes as "abc" while "ab\nc" is refused here.
    if (holdsControlCharacters(key)) {
        return fail(QStringLiteral("the key of the speech service in the keyring (account = \"%1\") holds a "
                                   "line break or another control character")
                        .arg(speechServiceKeyAccount));
    }
    return key;
}

CloudSpeechClients makeCloudSpeechClients(std::shared_ptr<HttpClient> http,
                                          std::shared_ptr<SecretStore> secrets) {
    CloudSpeechClients clients;
    clients.prerecorded = std::make_shared<HttpPrerecordedSpeechClient>(http);
    clients.upload = std::make_shared<HttpUploadSpeechClient>(http);
    // The copied pointer keeps the store alive as long as the function. A null store is reported
    // when the key is asked for, not here.
    clients.speechServiceKey = [secrets] { return readSpeechServiceKey(secrets); };
    return clients;
}
