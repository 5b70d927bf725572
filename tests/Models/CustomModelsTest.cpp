/*
 * Checks how custom models are read from, saved to and deleted from a folder with one JSON file
 * per model, while their API keys live in a separate secret store. The fixture gives each test an
 * empty folder, a store in memory and a log to inspect. A manager reads the folder when it is
 * made, so a test writes its files first or calls loadCustomModels() afterwards. The tests then
 * compare three things that must stay in step: the manager's lists, the files on disk and the
 * stored keys.
 */
#include "Core/AppFolders.h"
#include "Foundation/Logging.h"
#include "Models/ModelManager.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingSystemLog.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <nlohmann/json.hpp>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The tests share the real models folder path, so everything in it is removed before each one.
class CustomModelsTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = appSubfolderURL(QStringLiteral("models")).value();
        QDir(folder_).removeRecursively();
        // Asked for again because the folder was just removed. This call has to create it anew, as
        // writeFile() cannot make folders.
        folder_ = appSubfolderURL(QStringLiteral("models")).value();
        Logging::shared().setSystemLog(systemLog_);
    }

    // The logger is shared by the whole process and would otherwise go on writing to this test's
    // log.
    void TearDown() override { Logging::shared().setSystemLog(nullptr); }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(folder_ + u'/' + name);
        // In a helper an ASSERT returns from the helper only. The test is marked as failed but
        // goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Goes past the manager, so no key reaches the secret store and no list is reloaded.
    void writeConfiguration(const QString& fileName, const ModelConfiguration& configuration) const {
        writeFile(fileName, QByteArray::fromStdString(configuration.toJson().dump(2)));
    }

    static ModelConfiguration configuration(const char* id, const char* providerID, const char* modelID,
                                            const char* key = "") {
        return {QString::fromLatin1(id), QStringLiteral("Name ") + QString::fromLatin1(id),
                QString::fromLatin1(providerID), QString::fromLatin1(modelID), QString::fromLatin1(key)};
    }

    // Managers made in one test share the same store, so a second one acts like a restart of the
    // program with the same keyring.
    std::unique_ptr<ModelManager> makeManager() { return std::make_unique<ModelManager>(nullptr, secrets_); }

    // The whole message has to match, as does its type. A message logged at another level is not
    // found.
    bool loggedError(const QString& text) const {
        for (const auto& [type, message] : systemLog_->entries()) {
            if (type == SystemLogType::error && message == text) {
                return true;
            }
        }
        return false;
    }

    // Returns a copy, which stays valid when the manager reloads its lists. If several models
    // share an id, the first one is returned.
    static std::optional<Model> find(const std::vector<Model>& models, const char* id) {
        for (const Model& model : models) {
            if (model.id == QString::fromLatin1(id)) {
                return model;
            }
        }
        return std::nullopt;
    }

    QString folder_;
    std::shared_ptr<MemorySecretStore> secrets_ = std::make_shared<MemorySecretStore>();
    std::shared_ptr<RecordingSystemLog> systemLog_ = std::make_shared<RecordingSystemLog>();
};

TEST_F(CustomModelsTest, SavingKeepsTheKeyInTheKeyringAndReloadsTheLists) {
    writeConfiguration(QStringLiteral("one.json"), configuration("one", "groq", "llama3"));
    writeConfiguration(QStringLiteral("two.json"), configuration("two", "openai", "whisper-1"));
    auto manager = makeManager();
    int changes = 0;
    // Connected after the first load, so only the change made by saving is counted.
    QObject::connect(manager.get(), &ModelManager::customModelsChanged, [&] { ++changes; });

    ASSERT_TRUE(manager->saveModelConfiguration(configuration("three", "anthropic", "claude", "sk-secret")));
    EXPECT_EQ(changes, 1);
    // The groq and anthropic models are language models and whisper-1 is a voice model, which
    // makes 2 + 1 = 3.
    EXPECT_EQ(manager->customLanguageModels().size() + manager->customVoiceModels().size(), 3u);
    EXPECT_EQ(manager->customVoiceModels().size(), 1u);

    QFile file(folder_ + QStringLiteral("/three.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains("sk-secret")) << "the file never holds the key";
    const auto json = nlohmann::ordered_json::parse(written.toStdString());
    // The ordered type keeps the members as the file has them, so this one comparison covers
    // names, order and the emptied APIKey.
    EXPECT_EQ(
        json.dump(),
        R"({"id":"three","name":"Name three","providerID":"anthropic","modelID":"claude","APIKey":""})");
    EXPECT_TRUE(written.contains("\n  \"id\"")) << "pretty-printed";
    // The key is stored under the model's id, not under its file name.
    EXPECT_EQ(secrets_->secrets().at(QStringLiteral("three")), QStringLiteral("sk-secret"));

    const auto three = find(manager->customLanguageModels(), "three");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->APIKey, QStringLiteral("sk-secret"));
    EXPECT_EQ(three->modelID, QStringLiteral("claude"));
    EXPECT_EQ(three->displayName(), QStringLiteral("Name three (Cloud)"));
    EXPECT_TRUE(three->isCloud());

    // A fresh manager reads the key back from the keyring.
    auto reloaded = makeManager();
    // The file holds no key, so this one can only have come from the shared store.
    EXPECT_EQ(find(reloaded->customLanguageModels(), "three")->APIKey, QStringLiteral("sk-secret"));
}

TEST_F(CustomModelsTest, TypeProviderAndCompletionPathFollowTheFile) {
    struct Case {
        const char* id;
        const char* providerID;
        const char* modelID;
        ModelType type;
        const IntelligenceProvider& provider;
        const char* completionPath;
    };
    // The provider is matched with its exact case: "Anthropic" and an empty id both fall back to
    // openai, and so does the completion path. Only the last case is a voice model, since openai
    // with gpt-4o is a language model while openai with whisper-1 is not.
    const Case cases[] = {
        {"a", "anthropic", "claude", ModelType::language, IntelligenceProvider::anthropic(), "/v1/messages"},
        {"b", "groq", "llama", ModelType::language, IntelligenceProvider::groq(),
         "/openai/v1/chat/completions"},
        {"c", "openai", "gpt-4o", ModelType::language, IntelligenceProvider::openai(),
         "/v1/chat/completions"},
        {"d", "ollama", "llama3", ModelType::language, IntelligenceProvider::ollama(),
         "/v1/chat/completions"},
        {"e", "Anthropic", "claude", ModelType::language, IntelligenceProvider::openai(),
         "/v1/chat/completions"},
        {"f", "", "", ModelType::language, IntelligenceProvider::openai(), "/v1/chat/completions"},
        {"g", "openai", "whisper-1", ModelType::voice, IntelligenceProvider::openai(),
         "/v1/chat/completions"},
    };
    // All files are written before the manager is made, because it would not notice files added
    // later by itself.
    for (const Case& c : cases) {
        writeConfiguration(QString::fromLatin1(c.id) + QStringLiteral(".json"),
                           configuration(c.id, c.providerID, c.modelID));
    }
    auto manager = makeManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each model is looked for only in the list of its expected type, so a model sorted into
        // the wrong list counts as not found.
        const auto model =
            find(c.type == ModelType::voice ? manager->customVoiceModels() : manager->customLanguageModels(),
                 c.id);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->provider.id, c.provider.id);
        EXPECT_EQ(model->format.id, c.provider.id);
        EXPECT_EQ(model->completionPath, QString::fromLatin1(c.completionPath));
        // The configuration file has no say in these values. They are the same for every custom
        // model here.
        EXPECT_EQ(model->speed, 10);
        EXPECT_EQ(model->accuracy, 10);
        EXPECT_EQ(model->language, QStringLiteral("all"));
        EXPECT_TRUE(model->size.isEmpty());
        EXPECT_FALSE(model->hostURL);
        EXPECT_EQ(model->promptTemplate, Model::defaultPromptTemplate());
    }
    EXPECT_EQ(find(manager->customLanguageModels(), "d")->displayName(), QStringLiteral("Name d (Ollama)"));
}

TEST_F(CustomModelsTest, TolerantReadingOfOddFiles) {
    // A file that cannot be parsed is logged but still gives a model with empty fields, so it
    // appears in the list.
    writeFile(QStringLiteral("broken.json"), "this is { not json");
    writeFile(QStringLiteral("extra.json"),
              R"({"id":"x","name":"X","providerID":"groq","modelID":"m","APIKey":"k","speed":1})");
    writeFile(QStringLiteral("types.json"),
              R"({"id":7,"name":null,"providerID":["groq"],"modelID":"m","APIKey":true})");
    // The name needs no .json ending to be read, but a name that starts with a dot is skipped.
    writeFile(QStringLiteral("noextension"),
              R"({"id":"plain","name":"P","providerID":"openai","modelID":"m","APIKey":""})");
    writeFile(QStringLiteral(".hidden.json"),
              R"({"id":"hidden","name":"H","providerID":"openai","modelID":"m","APIKey":""})");
    writeFile(QStringLiteral("legacy.json"),
              R"({"id":"old","name":"Old","providerID":"openai","modelID":"gpt-4o","APIKey":"sk-old"})");
    // A folder is not taken for a configuration, whatever its name ends with.
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("sub.json")));

    auto manager = makeManager();
    const auto models = manager->customLanguageModels();
    ASSERT_EQ(models.size(), 5u) << "broken, extra, legacy, plain and the one with wrong types";
    EXPECT_TRUE(loggedError(QStringLiteral("Could not read model config json file")));

    const auto broken = find(models, "");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->name.isEmpty());
    EXPECT_EQ(broken->provider.id, IntelligenceProvider::openai().id);
    EXPECT_EQ(broken->APIKey, QString());
    // The file says 1, but speed is not read from it.
    EXPECT_EQ(find(models, "x")->speed, 10);
    // The store has no key for this id, so the one in the file is used.
    EXPECT_EQ(find(models, "x")->APIKey, QStringLiteral("k"));
    EXPECT_TRUE(find(models, "plain"));
    EXPECT_FALSE(find(models, "hidden"));
    EXPECT_EQ(find(models, "old")->APIKey, QStringLiteral("sk-old")) << "files written before keep their key";
}

TEST_F(CustomModelsTest, DeletingRemovesTheFileTheModelWasReadFrom) {
    // Two files hold the same id, and a third has a name that differs from its id. In both cases
    // the id alone does not tell which file belongs to a model.
    writeConfiguration(QStringLiteral("dup.json"), configuration("dup", "openai", "gpt-4o"));
    writeConfiguration(QStringLiteral("dup (conflicted copy).json"), configuration("dup", "groq", "llama"));
    writeConfiguration(QStringLiteral("renamed.json"), configuration("other-id", "openai", "gpt-4o"));
    ASSERT_TRUE(secrets_->store(QStringLiteral("dup"), QStringLiteral("label"), QStringLiteral("sk")));
    auto manager = makeManager();
    ASSERT_EQ(manager->customLanguageModels().size(), 3u);
    // Finds a model by its file name, since find() would return the first of the two with id
    // "dup". It returns a copy, because deleting changes the list. ADD_FAILURE does not stop the
    // test, so an empty model is returned to let it go on.
    const auto fromFile = [&](const char* name) {
        for (const Model& model : manager->customLanguageModels()) {
            if (model.configurationFileName == QString::fromUtf8(name)) {
                return model;
            }
        }
        ADD_FAILURE() << "no model read from " << name;
        return Model();
    };

    manager->deleteCustomModel(fromFile("dup (conflicted copy).json"));
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("/dup (conflicted copy).json")));
    EXPECT_TRUE(QFile::exists(folder_ + QStringLiteral("/dup.json"))) << "the other file of the id stays";
    EXPECT_EQ(manager->customLanguageModels().size(), 2u);
    // The groq model came from the deleted copy, so the one left must be the openai model.
    EXPECT_EQ(find(manager->customLanguageModels(), "dup")->provider.id, IntelligenceProvider::openai().id);
    // Both models share one key, stored under their id. It has to stay until the last of them is
    // deleted, as the count of 0 at the end shows.
    EXPECT_EQ(secrets_->secrets().count(QStringLiteral("dup")), 1u) << "its model still uses the key";

    // Building the path from the id would give other-id.json and miss this file. The model would
    // then return on the next load, which is why the lists are read again below.
    manager->deleteCustomModel(fromFile("renamed.json"));
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("/renamed.json")));
    manager->loadCustomModels();
    EXPECT_FALSE(find(manager->customLanguageModels(), "other-id")) << "it does not come back";

    manager->deleteCustomModel(fromFile("dup.json"));
    EXPECT_TRUE(manager->customLanguageModels().empty());
    EXPECT_TRUE(QDir(folder_).isEmpty());
    EXPECT_EQ(secrets_->secrets().count(QStringLiteral("dup")), 0u);
}

// Sets or clears the file's immutable flag, which even the superuser cannot delete past.
bool setImmutable(const QString& path, bool immutable) {
    // Opened for reading only, because an immutable file refuses to be opened for writing and the
    // flag could then not be cleared again.
    const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (descriptor < 0) {
        return false;
    }
    int flags = 0;
    // The current flags are read first and only one bit is changed, so the file's other flags are
    // kept.
    bool changed = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (changed) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        changed = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return changed;
}

TEST_F(CustomModelsTest, AModelWhoseFileCannotBeDeletedKeepsItsKey) {
    writeConfiguration(QStringLiteral("kept.json"), configuration("kept", "openai", "gpt-4o"));
    ASSERT_TRUE(secrets_->store(QStringLiteral("kept"), QStringLiteral("label"), QStringLiteral("sk")));
    const QString file = folder_ + QStringLiteral("/kept.json");
    // Setting the flag needs a privilege and a file system that supports it. Without either the
    // test is skipped, not failed.
    if (!setImmutable(file, true)) {
        GTEST_SKIP() << "this file system cannot make a file undeletable";
    }
    auto manager = makeManager();
    manager->deleteCustomModel(*find(manager->customLanguageModels(), "kept"));
    // Cleared before the other checks. A flag left behind by an early exit would keep the next
    // SetUp() from emptying the folder.
    ASSERT_TRUE(setImmutable(file, false));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(find(manager->customLanguageModels(), "kept")) << "the card stays, as the file does";
    // The key may be removed only after the file is gone. Otherwise the model would still be
    // listed but could no longer be used.
    EXPECT_EQ(secrets_->secrets().count(QStringLiteral("kept")), 1u) << "and so does its key";
}

TEST_F(CustomModelsTest, IdsThatWouldLeaveTheFolderNeverNameAFile) {
    // This is the path that the id "../victim" would lead to if it were joined to the models
    // folder with .json added.
    const QString outside = QFileInfo(folder_).absolutePath() + QStringLiteral("/victim.json");
    {
        // The block closes the file, so its content is on disk before the manager runs.
        QFile victim(outside);
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("keep me");
    }
    writeFile(QStringLiteral("evil.json"),
              R"({"id":"../victim","name":"E","providerID":"openai","modelID":"m","APIKey":""})");
    auto manager = makeManager();
    const auto evil = find(manager->customLanguageModels(), "../victim");
    // Such an id is still read and listed. It just must not be used as a path.
    ASSERT_TRUE(evil);
    manager->deleteCustomModel(*evil);
    EXPECT_TRUE(QFile::exists(outside)) << "nothing outside the folder is deleted";
    EXPECT_FALSE(find(manager->customLanguageModels(), "../victim")) << "the lists change as usual";

    // These ids climb out of the folder, name a subfolder, name the parent itself or leave the
    // file without a name.
    for (const char* id : {"../escape", "a/b", "..", ""}) {
        SCOPED_TRACE(id);
        // A key is passed along so that the empty store below proves the id is refused before
        // anything is stored.
        const auto saved = manager->saveModelConfiguration(configuration(id, "openai", "m", "sk"));
        EXPECT_FALSE(saved);
    }
    EXPECT_FALSE(QFile::exists(QFileInfo(folder_).absolutePath() + QStringLiteral("/escape.json")));
    EXPECT_TRUE(secrets_->secrets().empty()) << "no key is stored for a model that is not saved";
}

TEST_F(CustomModelsTest, AKeyringFailureSavesNothingAndReadingFallsBackToTheFile) {
    auto manager = makeManager();
    // Switched on only after the manager was made, so the failure hits the save and not the first
    // load.
    secrets_->setFailing(true);
    const auto saved = manager->saveModelConfiguration(configuration("k1", "openai", "gpt-4o", "sk-new"));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(loggedError(QStringLiteral("Could not save model keyring locked")));
    // No file may be left when the key could not be stored, or the model would be listed without
    // its key.
    EXPECT_FALSE(QFile::exists(folder_ + QStringLiteral("/k1.json")));

    writeFile(QStringLiteral("legacy.json"),
              R"({"id":"legacy","name":"L","providerID":"openai","modelID":"m","APIKey":"sk-file"})");
    manager->loadCustomModels();
    // The store is still failing at this point, so the key written in the file is the only one
    // available.
    EXPECT_EQ(find(manager->customLanguageModels(), "legacy")->APIKey, QStringLiteral("sk-file"));

    secrets_->setFailing(false);
    // Saving works again once the store does, and a model without a key is accepted.
    ASSERT_TRUE(manager->saveModelConfiguration(configuration("nokey", "openai", "gpt-4o")));
    EXPECT_EQ(find(manager->customLanguageModels(), "nokey")->APIKey, QString());
}

TEST_F(CustomModelsTest, APIKeyLookupByProvider) {
    // The file is for whisper-1, a voice model. Its key is not offered for the provider, although
    // the provider matches.
    writeConfiguration(QStringLiteral("1.json"), configuration("1", "openai", "whisper-1", "sk-voice"));
    auto manager = makeManager();
    EXPECT_FALSE(manager->getAPIKey(QStringLiteral("openai"))) << "speech models are not searched";

    ASSERT_TRUE(manager->saveModelConfiguration(configuration("2", "openai", "gpt-4o", "sk-first")));
    ASSERT_TRUE(manager->saveModelConfiguration(configuration("3", "openai", "gpt-4o", "sk-second")));
    ASSERT_TRUE(manager->saveModelConfiguration(configuration("4", "groq", "llama")));
    // Two models match and the first one's key is returned, not the one saved last.
    EXPECT_EQ(manager->getAPIKey(QStringLiteral("openai")), QStringLiteral("sk-first"));
    const auto groq = manager->getAPIKey(QStringLiteral("groq"));
    // An answer without a value means that no language model uses the provider, as for anthropic
    // below. An empty text means there is one, but it has no key. Callers have to tell the two
    // apart.
    ASSERT_TRUE(groq) << "a model saved without a key answers the empty text";
    EXPECT_TRUE(groq->isEmpty());
    EXPECT_FALSE(manager->getAPIKey(QStringLiteral("anthropic")));
}

} // namespace
