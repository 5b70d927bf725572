#pragma once

// SecretStore over libsecret (the Secret Service on the session bus, for example
// gnome-keyring). Items use the schema "app.parlavinetto.Secret" with the attribute "account",
// in the default collection. Calls are synchronous. The library is loaded by the first call.

#include "Platform/SecretStore.h"

class LibsecretSecretStore final : public SecretStore {
public:
    Result<void, QString> store(const QString& account, const QString& label, const QString& secret) override;
    Result<std::optional<QString>, QString> read(const QString& account) override;
    Result<void, QString> remove(const QString& account) override;
};
