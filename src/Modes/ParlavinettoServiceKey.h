#pragma once

// The key of the parlavinetto service, which serves the "pv-" language models. It is a keyring
// item of its own (the attribute account = "parlavinetto-service") and travels as a bearer token:
// "Authorization: Bearer <key>". The key is read anew for every request and never logged.

#include "Modes/CloudState.h"
#include "Platform/SecretStore.h"

#include <QString>
#include <memory>

namespace ParlavinettoServiceKey {

inline const QString keyringAccount = QStringLiteral("parlavinetto-service");

// The header source of CloudState over the keyring: the Authorization header with the stored key
// (white space at either end removed), or, when the keyring holds none, a usable one or cannot
// be read, a message that says which key is missing. Call it on the main thread.
CloudState::HeaderSource headerSource(std::shared_ptr<SecretStore> secrets);

} // namespace ParlavinettoServiceKey
