// The custom cloud-model sheet driven as a user would, over the real ModelManager on a fresh
// home and a fixture server that stands in for every provider: the start values, the notes, the
// masked key that is prefilled per provider, the test that must pass for exactly the inputs that
// are saved, a late result dropped, and the saved model with its key in the keyring only.

#include "Views/ModelLibrary/ModelCreateView.h"

#include "Core/ProviderAddresses.h"
#include "Models/ModelManager.h"
#include "Platform/linux/network/QtHttpClient.h"
#include "support/FixtureHttpServer.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Reply = FixtureHttpServer::Reply;
using namespace std::chrono_literals;

const std::vector<const DefaultsKey<QString>*> providerKeys{
    &ProviderAddressKeys::openai, &ProviderAddressKeys::anthropic, &ProviderAddressKeys::groq,
    &ProviderAddressKeys::ollama};

class ModelCreateViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        for (const auto* key : providerKeys) {
            key->write(server.baseUrl());
        }
        if (const auto folder = manager->modelConfigurationFolderURL()) {
            QDir(*folder).removeRecursively();
        }
        manager->loadCustomModels();
    }

    void TearDown() override {
        sheet.reset();
        for (const auto* key : providerKeys) {
            key->write(key->defaultValue());
        }
    }

    ModelCreateView& open() {
        sheet = std::make_unique<ModelCreateView>(*manager, http.get());
        sheet->setTimeout(3s);
        QObject::connect(sheet.get(), &ModelCreateView::completed, [this] { ++completions; });
        sheet->present();
        QApplication::processEvents();
        return *sheet;
    }

    void chooseProvider(const QString& name) {
        sheet->providerMenu()->setCurrentIndex(sheet->providerMenu()->findText(name));
    }

    void chooseModel(const QString& name) {
        QComboBox* menu = sheet->modelMenu();
        const int index = menu->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }

    void typeKey(const QString& key) {
        sheet->keyField()->selectAll();
        QTest::keyClick(sheet->keyField(), Qt::Key_Delete);
        QTest::keyClicks(sheet->keyField(), key);
    }

    bool pressAndWaitForResult() {
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        return TestEnvironment::waitUntil([&] { return sheet->state().testPassed().has_value(); }, 10s);
    }

    // Every file below the application folder's "models" folder, with its content.
    QStringList configurationFiles() const {
        QStringList contents;
        QDirIterator files(*manager->modelConfigurationFolderURL(), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                contents << QString::fromUtf8(file.readAll());
            }
        }
        return contents;
    }

    FixtureHttpServer server;
    std::shared_ptr<QtHttpClient> http = std::make_shared<QtHttpClient>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<ModelManager> manager = std::make_unique<ModelManager>(http, secrets);
    std::unique_ptr<ModelCreateView> sheet;
    int completions = 0;
};

TEST_F(ModelCreateViewTest, StartsOnOpenAIWithTheStoredKeyMaskedAndTheButtonDisabledWithoutAKey) {
    open();
    EXPECT_EQ(sheet->providerMenu()->currentText(), QStringLiteral("OpenAI"));
    EXPECT_EQ(sheet->modelMenu()->currentText(), QStringLiteral("GPT-4o-mini"));
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Test Connection"));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->resultLabel()->text().isEmpty());

    ASSERT_TRUE(manager->saveModelConfiguration({QStringLiteral("11111111-1111-1111-1111-111111111111"),
                                                 QStringLiteral("Mine"), QStringLiteral("openai"),
                                                 QStringLiteral("gpt-4o"), QStringLiteral("sk-stored")}));
    open();
    EXPECT_EQ(sheet->keyField()->text(), QStringLiteral("sk-stored"));
    EXPECT_EQ(sheet->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    QTest::mouseClick(sheet->revealKeyButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->keyField()->echoMode(), QLineEdit::Normal);
    // Another provider's stored key is never shown unmasked.
    chooseProvider(QStringLiteral("Anthropic"));
    chooseProvider(QStringLiteral("OpenAI"));
    EXPECT_EQ(sheet->keyField()->text(), QStringLiteral("sk-stored"));
    EXPECT_EQ(sheet->keyField()->echoMode(), QLineEdit::Password);
}

TEST_F(ModelCreateViewTest, NotesAndTheKeyBlockFollowTheChoice) {
    open();
    chooseModel(QStringLiteral("GPT-4 Turbo"));
    EXPECT_EQ(sheet->noteLabel()->text(), QStringLiteral("Credit your OpenAI account $5 to use GPT-4"));
    chooseModel(QStringLiteral("GPT-4o"));
    EXPECT_TRUE(sheet->noteLabel()->text().isEmpty());
    chooseProvider(QStringLiteral("Ollama"));
    EXPECT_EQ(sheet->noteLabel()->text(), QStringLiteral("Ollama must be running to select a model"));
    EXPECT_FALSE(sheet->keyField()->isVisible());
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    chooseProvider(QStringLiteral("Anthropic"));
    EXPECT_EQ(sheet->modelMenu()->currentText(), QStringLiteral("Claude 3.5 Sonnet"));
    EXPECT_TRUE(sheet->keyField()->isVisible());
}

TEST_F(ModelCreateViewTest, SaveIsOfferedOnlyForTheInputsThatPassed) {
    server.setReply("GET", "/v1/models", Reply::text(200, "{}"));
    open();
    typeKey(QStringLiteral("sk-good"));
    ASSERT_TRUE(pressAndWaitForResult());
    EXPECT_EQ(sheet->resultLabel()->text(), QStringLiteral("Connection successful"));
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save Model"));

    QTest::keyClicks(sheet->nameField(), QStringLiteral("kept"));
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save Model"));

    const std::vector<std::function<void()>> changes{
        [&] { typeKey(QStringLiteral("sk-other")); },
        [&] { chooseModel(QStringLiteral("GPT-4o")); },
        [&] { chooseProvider(QStringLiteral("Groq")); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        server.setReply("GET", "/openai/v1/models", Reply::text(200, "{}"));
        typeKey(QStringLiteral("sk-good"));
        ASSERT_TRUE(pressAndWaitForResult());
        ASSERT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save Model"));
        changes[i]();
        EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Test Connection"));
        EXPECT_TRUE(sheet->resultLabel()->text().isEmpty());
    }
}

TEST_F(ModelCreateViewTest, AResultForInputsThatChangedMeanwhileIsDropped) {
    Reply slow = Reply::text(200, "{}");
    slow.delay = 600ms;
    server.setReply("GET", "/v1/models", slow);
    open();
    typeKey(QStringLiteral("sk-first"));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    typeKey(QStringLiteral("sk-second"));
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return server.requestCount("GET", "/v1/models") == 1; }, 5s));
    // Long enough for the slow answer to have arrived.
    TestEnvironment::waitUntil([] { return false; }, 1500ms);
    EXPECT_FALSE(sheet->state().testPassed().has_value());
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Test Connection"));
}

TEST_F(ModelCreateViewTest, AFailedTestSaysWhyAndCanBeRepeated) {
    server.setReply("GET", "/v1/models", Reply::text(401, "{\"error\":\"bad key\"}"));
    open();
    typeKey(QStringLiteral("sk-bad"));
    ASSERT_TRUE(pressAndWaitForResult());
    EXPECT_EQ(sheet->resultLabel()->text(), QStringLiteral("Connection failed"));
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Test Connection"));
    EXPECT_TRUE(sheet->findChildren<QLabel*>().size() > 0);
    const auto labels = sheet->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text().contains(QStringLiteral("401")); }));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(
        TestEnvironment::waitUntil([&] { return server.requestCount("GET", "/v1/models") == 2; }, 5s));
}

// The controls stay where they are while the result line and its reason come and go.
TEST_F(ModelCreateViewTest, TheSheetStaysInPlaceWhenItsResultLineChanges) {
    Reply failing = Reply::text(401, "{\"error\":\"bad key\"}");
    failing.delay = 300ms;
    server.setReply("GET", "/v1/models", failing);
    open();
    typeKey(QStringLiteral("sk-bad"));
    const auto places = [&] {
        QApplication::processEvents();
        sheet->layout()->activate();
        std::vector<int> tops;
        for (const QWidget* widget : std::initializer_list<const QWidget*>{
                 sheet->providerMenu(), sheet->keyField(), sheet->primaryButton(), sheet->resultLabel()}) {
            tops.push_back(widget->mapTo(sheet.get(), QPoint(0, 0)).y());
        }
        return tops;
    };
    const std::vector<int> before = places();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_EQ(sheet->resultLabel()->text(), QStringLiteral("Testing…"));
    EXPECT_EQ(places(), before) << "while testing";
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return sheet->state().testPassed().has_value(); }, 10s));
    ASSERT_EQ(sheet->resultLabel()->text(), QStringLiteral("Connection failed"));
    EXPECT_EQ(places(), before) << "with the reason under the result";
    server.setReply("GET", "/v1/models", Reply::text(200, "{}"));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil(
        [&] { return sheet->resultLabel()->text() == QStringLiteral("Connection successful"); }, 10s));
    EXPECT_EQ(places(), before) << "after it passed";
}

TEST_F(ModelCreateViewTest, AKeyWithAControlCharacterIsRefusedBeforeAnyRequest) {
    open();
    // As pasted: a tab in the middle of the key.
    sheet->keyField()->setText(QStringLiteral("sk-a\tb"));
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    TestEnvironment::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(server.requestCount("GET", "/v1/models"), 0);
    EXPECT_TRUE(sheet->state().keyProblem().has_value());
}

TEST_F(ModelCreateViewTest, SavingStoresTheTrimmedKeyInTheKeyringOnly) {
    server.setReply("POST", "/v1/messages", Reply::text(200, "{}"));
    open();
    chooseProvider(QStringLiteral("Anthropic"));
    chooseModel(QStringLiteral("Claude 3 Haiku"));
    typeKey(QStringLiteral("  sk-ant-secret  "));
    ASSERT_TRUE(pressAndWaitForResult());
    ASSERT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save Model"));
    EXPECT_EQ(server.requests().back().header("x-api-key"), QByteArray("sk-ant-secret"));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(completions, 1);

    const auto models = manager->customLanguageModels();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, QStringLiteral("Claude 3 Haiku"));
    EXPECT_EQ(models[0].modelID, QStringLiteral("claude-3-haiku-20240307"));
    EXPECT_EQ(models[0].provider.id, QStringLiteral("anthropic"));
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(models[0].id).hasMatch()) << models[0].id.toStdString();
    EXPECT_EQ(secrets->secrets().at(models[0].id), QStringLiteral("sk-ant-secret"));
    const QStringList files = configurationFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(files[0].contains(QStringLiteral("sk-ant-secret")));
}

TEST_F(ModelCreateViewTest, WhisperBecomesAVoiceModelWithATypedName) {
    server.setReply("GET", "/v1/models", Reply::text(200, "{}"));
    open();
    chooseModel(QStringLiteral("Whisper"));
    typeKey(QStringLiteral("sk-voice"));
    QTest::keyClicks(sheet->nameField(), QStringLiteral("My <b>Whisper</b>"));
    ASSERT_TRUE(pressAndWaitForResult());
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    const auto voices = manager->customVoiceModels();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].name, QStringLiteral("My <b>Whisper</b>"));
    EXPECT_EQ(voices[0].modelID, QStringLiteral("whisper-1"));
}

TEST_F(ModelCreateViewTest, OllamaModelsComeFromTheServer) {
    server.setReply("GET", "/api/tags",
                    Reply::text(200, R"({"models":[{"name":"llama3:8b"},{"name":"phi3"}]})"));
    open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return sheet->state().ollamaModels().size() == 2; }, 5s));
    chooseProvider(QStringLiteral("Ollama"));
    EXPECT_EQ(sheet->modelMenu()->count(), 2);
    EXPECT_EQ(sheet->modelMenu()->itemText(1), QStringLiteral("phi3"));
    EXPECT_EQ(sheet->nameField()->placeholderText(), QStringLiteral("llama3:8b"));
}

} // namespace
