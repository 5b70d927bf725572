// Runs against the Secret Service of the test session (gnome-keyring started unlocked by
// scripts/test-session.sh); skips when no Secret Service answers.

#include "Core/AppFolders.h"
#include "Models/ModelManager.h"
#include "Platform/linux/LibsecretSecretStore.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Gives each test an account name with a fresh UUID, so tests sharing one keyring do not meet each
// other's items.
class LibsecretSecretStoreTest : public testing::Test {
protected:
    void SetUp() override {
        account_ = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Reading an unknown account succeeds with an empty value, so an error here means the
        // service did not answer. A skip in SetUp keeps the test body from running.
        const auto probe = store_->read(account_);
        if (!probe) {
            GTEST_SKIP() << "no Secret Service: " << probe.error().toStdString();
        }
    }

    // Runs after failed and skipped tests too, so an early exit leaves no item behind.
    void TearDown() override { (void)store_->remove(account_); }

    std::shared_ptr<LibsecretSecretStore> store_ = std::make_shared<LibsecretSecretStore>();
    QString account_;
};

TEST_F(LibsecretSecretStoreTest, StoresReplacesReadsAndRemovesOneItemPerAccount) {
    const auto missing = store_->read(account_);
    // The result says whether the read worked, its value() whether there is an item.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing.value());

    // The probe in SetUp only reads, so a keyring that answers but takes no items shows itself
    // here.
    const auto stored =
        store_->store(account_, QStringLiteral("parlavinetto test"), QStringLiteral("sk-first"));
    if (!stored) {
        GTEST_SKIP() << "the keyring does not accept items: " << stored.error().toStdString();
    }
    // The same account again: this has to replace the first secret, and its non-ASCII letters must
    // survive the round trip.
    ASSERT_TRUE(
        store_->store(account_, QStringLiteral("parlavinetto test"), QStringLiteral("sk-second ünï")));
    const auto read = store_->read(account_);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), QStringLiteral("sk-second ünï"));
    EXPECT_FALSE(store_->read(account_ + QStringLiteral("-other")).value()) << "items are per account";

    ASSERT_TRUE(store_->remove(account_));
    EXPECT_FALSE(store_->read(account_).value());
    EXPECT_TRUE(store_->remove(account_)) << "removing a missing item succeeds";
}

TEST_F(LibsecretSecretStoreTest, ACustomModelKeepsItsKeyInTheKeyringOnly) {
    ModelManager manager(nullptr, store_);
    const ModelConfiguration configuration{account_, QStringLiteral("Mine"), QStringLiteral("openai"),
                                           QStringLiteral("gpt-4o"), QStringLiteral("sk-integration")};
    const auto saved = manager.saveModelConfiguration(configuration);
    if (!saved) {
        GTEST_SKIP() << saved.error().toStdString();
    }
    // The account name doubles as the model's id, which names its file.
    QFile file(*manager.modelConfigurationFolderURL() + u'/' + account_ + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("sk-integration"));

    // A second manager has to load what was saved. Since the file lacks the key, it can only come
    // from the keyring.
    ModelManager reloaded(nullptr, store_);
    EXPECT_EQ(reloaded.getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-integration"));
    reloaded.deleteCustomModel(*reloaded.getLanguageModel(account_));
    EXPECT_FALSE(store_->read(account_).value());
}

} // namespace
