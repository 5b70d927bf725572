#pragma once

// The user's keyring: one secret per account name (for example a model id) under the
// application's own schema. Calls block briefly and run on the main thread. A secret is never
// logged; failures carry a description without it.

#include "Foundation/Result.h"

#include <QString>
#include <optional>

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores the secret, replacing the one of the same account.
    virtual Result<void, QString> store(const QString& account, const QString& label,
                                        const QString& secret) = 0;
    // The account's secret, or none when there is no item.
    virtual Result<std::optional<QString>, QString> read(const QString& account) = 0;
    // Removes the account's item; removing a missing item succeeds.
    virtual Result<void, QString> remove(const QString& account) = 0;
};
