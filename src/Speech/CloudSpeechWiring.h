#pragma once

// The cloud speech clients the dictation is wired with: the pre-recorded request and the upload
// over the HTTP client, and the key of the speech service read from the keyring.

#include "Platform/HttpClient.h"
#include "Platform/SecretStore.h"
#include "Speech/CloudSpeechClients.h"

#include <QString>
#include <memory>

// The keyring account of the speech service's key.
inline const QString speechServiceKeyAccount = QStringLiteral("pv-deepgram-nova-2");

// Reads the key on the main thread (where the keyring is used) and waits for it: the key without
// the white space around it. Fails when the keyring fails or holds no key, or a key with a control
// character inside (it would break the request's header).
Result<QString, QString> readSpeechServiceKey(const std::shared_ptr<SecretStore>& secrets);

CloudSpeechClients makeCloudSpeechClients(std::shared_ptr<HttpClient> http,
                                          std::shared_ptr<SecretStore> secrets);
