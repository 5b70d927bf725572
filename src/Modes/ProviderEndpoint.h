#pragma once

// The one place that says where a language-model provider is reached: the base address of the
// provider's setting (ProviderAddressKeys) with a path of the provider's interface. Chat requests,
// the connection test and the list of a local server's models all ask it, so that a request goes
// where the settings say, whichever of them makes it.

#include "Foundation/Result.h"
#include "Models/IntelligenceProvider.h"

#include <QString>
#include <QUrl>

// The address of `path` (starting with "/") at the provider's base address, or why there is none,
// for the user: the provider has no address of its own (the local models, the speech service),
// its base address is not an absolute http or https address without a path, or, for a request
// that `carriesKey`, it is unencrypted to another machine (ProviderAddresses::mayCarryKey).
Result<QUrl, QString> providerEndpoint(const IntelligenceProvider& provider, const QString& path,
                                       bool carriesKey);
