/*
 * Supplies the Authorization header through a closure that holds a share of the secret store, so
 * the store lives as long as the header source does. Each call checks in turn that there is a
 * store, that the read succeeded and that the key is usable; the first check to fail returns its
 * message in place of headers.
 */
#include "Modes/ParlavinettoServiceKey.h"

#include "Core/TextUtilities.h"

namespace ParlavinettoServiceKey {

namespace {

QString missingKeyMessage() {
    return QStringLiteral("The \"pv-\" language models need the key of the parlavinetto service, and the "
                          "keyring holds none: store it as the item with the attribute account = \"%1\".")
        .arg(keyringAccount);
}

Result<CloudState::Headers, QString> readHeaders(const std::shared_ptr<SecretStore>& secrets) {
    if (!secrets) {
        return fail(missingKeyMessage());
    }
    const Result<std::optional<QString>, QString> stored = secrets->read(keyringAccount);
    if (!stored) {
        return fail(
            QStringLiteral("The key of the parlavinetto service could not be read from the keyring: %1")
                .arg(stored.error()));
    }
    // An absent item and a blank one both end up empty here and share one message. Trimming comes
    // before the control character check, so "abc\n" is accepted as "abc".
    const QString key = stored.value().value_or(QString()).trimmed();
    if (key.isEmpty()) {
        return fail(missingKeyMessage());
    }
    // A line break inside the value would end the header line early.
    if (holdsControlCharacters(key)) {
        return fail(QStringLiteral("The key of the parlavinetto service in the keyring (account = \"%1\") "
                                   "holds a line break or another control character.")
                        .arg(keyringAccount));
    }
    return CloudState::Headers{{"Authorization", "Bearer " + key.toUtf8()}};
}

} // namespace

CloudState::HeaderSource headerSource(std::shared_ptr<SecretStore> secrets) {
    return [secrets = std::move(secrets)] { return readHeaders(secrets); };
}

} // namespace ParlavinettoServiceKey
