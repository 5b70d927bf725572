#include "Platform/linux/LibsecretSecretStore.h"

#include <libsecret/secret.h>
#include <memory>

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema schema{};
        schema.name = "app.parlavinetto.Secret";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &value;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

struct PasswordDeleter {
    void operator()(gchar* password) const { secret_password_free(password); }
};

QString describe(const GError* error) {
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown keyring error");
}

} // namespace

Result<void, QString> LibsecretSecretStore::store(const QString& account, const QString& label,
                                                  const QString& secret) {
    GError* rawError = nullptr;
    const QByteArray accountBytes = account.toUtf8();
    QByteArray secretBytes = secret.toUtf8();
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), secretBytes.constData(), nullptr,
        &rawError, "account", accountBytes.constData(), nullptr);
    secretBytes.fill('\0');
    ErrorPointer error(rawError);
    if (!stored) {
        return fail(describe(error.get()));
    }
    return {};
}

Result<std::optional<QString>, QString> LibsecretSecretStore::read(const QString& account) {
    GError* rawError = nullptr;
    const QByteArray accountBytes = account.toUtf8();
    std::unique_ptr<gchar, PasswordDeleter> password(secret_password_lookup_sync(
        schema(), nullptr, &rawError, "account", accountBytes.constData(), nullptr));
    ErrorPointer error(rawError);
    if (error) {
        return fail(describe(error.get()));
    }
    if (!password) {
        return std::optional<QString>();
    }
    return std::optional<QString>(QString::fromUtf8(password.get()));
}

Result<void, QString> LibsecretSecretStore::remove(const QString& account) {
    GError* rawError = nullptr;
    const QByteArray accountBytes = account.toUtf8();
    secret_password_clear_sync(schema(), nullptr, &rawError, "account", accountBytes.constData(), nullptr);
    ErrorPointer error(rawError);
    if (error) {
        return fail(describe(error.get()));
    }
    return {};
}
