/*
 * Builds a request address in three steps, each of which can end in a message for the user: find
 * the setting that holds the provider's base address, join the path to it, and check that a key
 * may travel there. The two later messages quote the stored address and the setting's name, so
 * that the user can see which value to change.
 */
#include "Modes/ProviderEndpoint.h"

#include "Core/ProviderAddresses.h"

namespace {

// Null means that the provider has no address setting; the caller has to test for it before it
// reads the key.
const DefaultsKey<QString>* addressKeyOf(const IntelligenceProvider& provider) {
    if (provider.isSameProvider(IntelligenceProvider::openai())) {
        return &ProviderAddressKeys::openai;
    }
    if (provider.isSameProvider(IntelligenceProvider::anthropic())) {
        return &ProviderAddressKeys::anthropic;
    }
    if (provider.isSameProvider(IntelligenceProvider::groq())) {
        return &ProviderAddressKeys::groq;
    }
    if (provider.isSameProvider(IntelligenceProvider::ollama())) {
        return &ProviderAddressKeys::ollama;
    }
    if (provider.isSameProvider(IntelligenceProvider::parlavinetto())) {
        return &ProviderAddressKeys::parlavinetto;
    }
    return nullptr;
}

} // namespace

Result<QUrl, QString> providerEndpoint(const IntelligenceProvider& provider, const QString& path,
                                       bool carriesKey) {
    const DefaultsKey<QString>* key = addressKeyOf(provider);
    if (!key) {
        return fail(QStringLiteral("The %1 API has no address").arg(provider.name));
    }
    const std::optional<QUrl> url = ProviderAddresses::endpoint(*key, path);
    if (!url) {
        return fail(QStringLiteral("The %1 API address \"%2\" (the setting %3) is not a valid address")
                        .arg(provider.name, key->read(), key->name()));
    }
    // Runs on the joined address, once it is known to exist. A request without a key skips it, so
    // plain http to another machine stays possible there.
    if (carriesKey && !ProviderAddresses::mayCarryKey(*url)) {
        return fail(QStringLiteral("The %1 API address \"%2\" (the setting %3) is not a valid address for a "
                                   "request with a key: plain http reaches only this machine")
                        .arg(provider.name, key->read(), key->name()));
    }
    return *url;
}
