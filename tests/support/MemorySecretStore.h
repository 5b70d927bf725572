/*
 * Keeps secrets in a map by account, behind one mutex shared by the calls under test and the
 * test's own accessors. Store, read and remove work alike: log the call, return an error if
 * failing is set, and only then touch the maps.
 */
#pragma once

// Secret store double: keeps secrets in memory, records every call, and fails every call while
// told to.

#include "Platform/SecretStore.h"

#include <QStringList>
#include <map>
#include <mutex>

class MemorySecretStore final : public SecretStore {
public:
    Result<void, QString> store(const QString& account, const QString& label,
                                const QString& secret) override {
        std::lock_guard lock(mutex_);
        // Logged before the failure check, so refused calls appear too. The entry holds the
        // operation and the account, not the secret.
        calls_.append(QStringLiteral("store ") + account);
        if (failing_) {
            return fail(QStringLiteral("keyring locked"));
        }
        secrets_[account] = secret;
        labels_[account] = label;
        return {};
    }

    Result<std::optional<QString>, QString> read(const QString& account) override {
        std::lock_guard lock(mutex_);
        calls_.append(QStringLiteral("read ") + account);
        if (failing_) {
            return fail(QStringLiteral("keyring locked"));
        }
        const auto found = secrets_.find(account);
        // An account without a secret is a success holding no value; an error is returned only
        // while failing is set.
        return found == secrets_.end() ? std::optional<QString>() : std::optional<QString>(found->second);
    }

    Result<void, QString> remove(const QString& account) override {
        std::lock_guard lock(mutex_);
        calls_.append(QStringLiteral("remove ") + account);
        if (failing_) {
            return fail(QStringLiteral("keyring locked"));
        }
        // Removing an unknown account changes nothing and still succeeds.
        secrets_.erase(account);
        labels_.erase(account);
        return {};
    }

    void setFailing(bool failing) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }

    // Returns a copy, so the caller can read it without the lock while other threads go on
    // storing.
    std::map<QString, QString> secrets() const {
        std::lock_guard lock(mutex_);
        return secrets_;
    }

    QStringList calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::map<QString, QString> secrets_;
    std::map<QString, QString> labels_;
    QStringList calls_;
    bool failing_ = false;
};
