/*
 * Stores, reads and removes secrets in the desktop keyring through libsecret functions looked up
 * at run time. Each operation first asks for the loaded function table and returns its load error
 * if there is none. It then makes one blocking call with the shared schema and the account as
 * attribute, and turns a GError into a failure text.
 */
#include "Platform/linux/LibsecretSecretStore.h"

#include "Foundation/RuntimeLibrary.h"

#include <libsecret/secret.h>
#include <memory>
#include <mutex>

namespace {

// libsecret and the GIO it brings are loaded by the first use of the keyring.
struct Libsecret {
    decltype(&secret_password_store_sync) storeSync;
    decltype(&secret_password_lookup_sync) lookupSync;
    decltype(&secret_password_clear_sync) clearSync;
    decltype(&secret_password_free) free;
};

// The load runs once per process, and threads arriving meanwhile wait for it. Its outcome is
// final: after a failure each later call gets the same error, without another attempt.
const Result<Libsecret, QString>& libsecret() {
    static std::once_flag once;
    static Result<Libsecret, QString> loaded = fail(QString());
    std::call_once(once, [] {
        const auto library = RuntimeLibrary::open({"libsecret-1.so.0"});
        if (!library) {
            loaded = fail(QStringLiteral("The keyring library could not be loaded: ") + library.error());
            return;
        }
        const RuntimeLibrary& secret = library.value();
        const Libsecret functions{
            secret.function<decltype(&secret_password_store_sync)>("secret_password_store_sync"),
            secret.function<decltype(&secret_password_lookup_sync)>("secret_password_lookup_sync"),
            secret.function<decltype(&secret_password_clear_sync)>("secret_password_clear_sync"),
            secret.function<decltype(&secret_password_free)>("secret_password_free"),
        };
        // All four are required here because the callers use the pointers without checking them.
        if (!functions.storeSync || !functions.lookupSync || !functions.clearSync || !functions.free) {
            loaded = fail(QStringLiteral("The keyring library lacks the password functions"));
            return;
        }
        loaded = functions;
    });
    return loaded;
}

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema schema{};
        schema.name = "app.parlavinetto.Secret";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // An attribute without a name marks the end of the list.
        schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &value;
}

// unique_ptr skips its deleter for a null pointer, so a call that set no error frees nothing.
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

// The password must go back to libsecret's own free function. Calling value() without a check is
// fine here, since a password exists only after the library has loaded.
struct PasswordDeleter {
    void operator()(gchar* password) const { libsecret().value().free(password); }
};

QString describe(const GError* error) {
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown keyring error");
}

} // namespace

Result<void, QString> LibsecretSecretStore::store(const QString& account, const QString& label,
                                                  const QString& secret) {
    const auto& library = libsecret();
    if (!library) {
        return fail(library.error());
    }
    GError* rawError = nullptr;
    const QByteArray accountBytes = account.toUtf8();
    QByteArray secretBytes = secret.toUtf8();
    // The attributes are a variable argument list of name and value pairs, and the last nullptr
    // ends it; the one before the error pointer means the call can't be cancelled.
    const gboolean stored = library.value().storeSync(
        schema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), secretBytes.constData(), nullptr,
        &rawError, "account", accountBytes.constData(), nullptr);
    // Our UTF-8 copy of the secret is overwritten as soon as the call returns, before either
    // result path.
    secretBytes.fill('\0');
    ErrorPointer error(rawError);
    if (!stored) {
        return fail(describe(error.get()));
    }
    return {};
}

Result<std::optional<QString>, QString> LibsecretSecretStore::read(const QString& account) {
    const auto& library = libsecret();
    if (!library) {
        return fail(library.error());
    }
    GError* rawError = nullptr;
    const QByteArray accountBytes = account.toUtf8();
    std::unique_ptr<gchar, PasswordDeleter> password(library.value().lookupSync(
        schema(), nullptr, &rawError, "account", accountBytes.constData(), nullptr));
    ErrorPointer error(rawError);
    // A null password can mean a failure or that no item exists, so the error has to be checked
    // first. Only without an error does null become an empty optional, which is a success.
    if (error) {
        return fail(describe(error.get()));
    }
    if (!password) {
        return std::optional<QString>();
    }
    return std::optional<QString>(QString::fromUtf8(password.get()));
}

Result<void, QString> LibsecretSecretStore::remove(const QString& account) {
    const auto& library = libsecret();
    if (!library) {
        return fail(library.error());
    }
    GError* rawError = nullptr;
    const QByteArray accountBytes = account.toUtf8();
    // The returned flag is not used: it is also false when nothing matched. Removing an account
    // that has no item therefore succeeds, and only a set error counts as failure.
    library.value().clearSync(schema(), nullptr, &rawError, "account", accountBytes.constData(), nullptr);
    ErrorPointer error(rawError);
    if (error) {
        return fail(describe(error.get()));
    }
    return {};
}
