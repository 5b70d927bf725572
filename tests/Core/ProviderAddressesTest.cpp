/*
 * Checks which addresses may receive a key: encrypted schemes to any host, plain http and ws only
 * to the local machine.
 */
#include "Core/ProviderAddresses.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(ProviderAddresses, AKeyTravelsUnencryptedOnlyToThisMachine) {
    const struct {
        const char* url;
        bool mayCarryKey;
    } cases[] = {
        {"https://api.example.com/v1", true},
        {"wss://api.example.com/listen", true},
        {"http://localhost:11434/api", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.45.6.7/", true},
        {"ws://[::1]:9000/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://api.example.com/v1", false},
        {"http://128.0.0.1/", false},
        {"http://10.0.0.1/", false},
        {"http://[::2]/", false},
        {"http://[::ffff:10.0.0.1]/", false},
        {"http://127.0.0.1.example.com/", false},
        {"ftp://localhost/", false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(ProviderAddresses::mayCarryKey(QUrl(QString::fromLatin1(entry.url))), entry.mayCarryKey)
            << entry.url;
    }
}

} // namespace
