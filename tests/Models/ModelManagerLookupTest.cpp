/*
 * Checks how ModelManager answers lookups by id, pairs English models with multilingual ones, and
 * lists what is downloaded or available. The tests put small files and JSON configurations into
 * the application's folders, create a manager, let pending events run, and compare the ids it
 * returns. The fixture empties those folders before each test, so results depend on what the test
 * itself wrote. Event processing matters because scan results reach the manager through the main
 * queue, and until then it reports nothing as downloaded.
 */
#include "Core/AppFolders.h"
#include "Core/FileOperations.h"
#include "Models/ModelCatalog.h"
#include "Models/ModelManager.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reduces models to their ids in the order given, so comparisons check the sequence as well as the
// membership, and a mismatch prints as readable text.
std::vector<std::string> idsOf(const std::vector<Model>& models) {
    std::vector<std::string> ids;
    for (const Model& model : models) {
        ids.push_back(model.id.toStdString());
    }
    return ids;
}

std::vector<std::string> texts(std::initializer_list<const char*> values) {
    return std::vector<std::string>(values.begin(), values.end());
}

// Creates missing parent folders first, so a path such as "openai_whisper-small.en/config.json"
// also produces the model folder. The default content is a single byte, since these tests depend
// on names and locations. The file is flushed and closed when the local QFile is destroyed. A
// failed ASSERT_TRUE leaves just this helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ModelManagerLookups : public testing::Test {
protected:
    void SetUp() override {
        support_ = applicationSupportFolderURL();
        // Files left by an earlier test would otherwise be found by the next manager's scan and
        // change its lists.
        QDir(support_).removeRecursively();
        QDir(appSubfolderURL(QStringLiteral("models")).value()).removeRecursively();
        // Both folders are looked up again after the wipe, so the stored paths come from calls
        // made once the old contents are gone.
        support_ = applicationSupportFolderURL();
        configFolder_ = appSubfolderURL(QStringLiteral("models")).value();
    }

    // Writes one custom model configuration. The three-argument arg() fills every %1 in one pass,
    // so id "tiny" gives the name "Custom tiny" and the key "k-tiny". Values go into the JSON
    // unescaped, so they must not contain quotes or backslashes. Call it before creating the
    // manager, as the tests here do.
    void addConfiguration(const char* fileName, const char* id, const char* providerID, const char* modelID) {
        writeFile(
            configFolder_ + u'/' + QString::fromLatin1(fileName),
            QStringLiteral(
                R"({"id":"%1","name":"Custom %1","providerID":"%2","modelID":"%3","APIKey":"k-%1"})")
                .arg(QString::fromLatin1(id), QString::fromLatin1(providerID), QString::fromLatin1(modelID))
                .toUtf8());
    }

    // A manager whose scan has been delivered.
    std::unique_ptr<ModelManager> settledManager() {
        auto manager = std::make_unique<ModelManager>();
        TestEnvironment::processEvents();
        return manager;
    }

    QString support_;
    QString configFolder_;
};

TEST_F(ModelManagerLookups, BuiltInListsAndLookupsById) {
    addConfiguration("a.json", "tiny", "openai", "whisper-1"); // same id as a built-in voice model
    addConfiguration("b.json", "phi-2.Q4_K_M", "groq", "llama3");
    auto manager = settledManager();

    EXPECT_EQ(manager->voiceModels().size(), 16u);
    EXPECT_EQ(manager->languageModels().size(), 11u);
    // 16 voice models, 11 language models and the one speech-detection model make 28; the two
    // custom configurations are not counted.
    ASSERT_EQ(manager->allModels().size(), 28u);
    EXPECT_EQ(manager->allModels().back().id, QStringLiteral("vad-v1"));

    const auto tiny = manager->getVoiceModel(QStringLiteral("tiny"));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->name, QStringLiteral("Fast")) << "the built-in model wins over a custom one";
    // Ids are matched case-sensitively: "base" is a built-in id, "Base" is not. The next two
    // lookups show that a voice lookup does not return models of another kind.
    EXPECT_FALSE(manager->getVoiceModel(QStringLiteral("Base")));
    EXPECT_FALSE(manager->getVoiceModel(QStringLiteral("vad-v1")));
    EXPECT_FALSE(manager->getVoiceModel(QStringLiteral("pv-gpt-4o")));

    const auto phi = manager->getLanguageModel(QStringLiteral("phi-2.Q4_K_M"));
    ASSERT_TRUE(phi);
    EXPECT_EQ(phi->name, QStringLiteral("Nano"));
    EXPECT_TRUE(manager->getLanguageModel(QStringLiteral("pv-claude-3-5-sonnet")));
    EXPECT_FALSE(manager->getLanguageModel(QStringLiteral("tiny")));
}

TEST_F(ModelManagerLookups, EnglishAndMultilingualTwins) {
    addConfiguration("c.json", "small", "openai", "whisper-1");
    addConfiguration("d.json", "mine", "openai", "whisper-1");
    auto manager = settledManager();
    const auto custom = manager->customVoiceModels();
    ASSERT_EQ(custom.size(), 2u);
    // The order of customVoiceModels() is not assumed, so each entry is picked by id. The
    // references point into the local vector, which must outlive them.
    const Model& customSmall = custom[0].id == QStringLiteral("small") ? custom[0] : custom[1];
    const Model& customMine = custom[0].id == QStringLiteral("mine") ? custom[0] : custom[1];

    struct Case {
        Model model;
        const char* english;
        const char* multilingual;
    };
    Model noBase = Model::tiny();
    // An id made up solely of separators has no base name to search for, so both lookups must hand
    // the model back unchanged, as they must for the empty id below.
    noBase.id = QStringLiteral("..--");
    Model empty = Model::tiny();
    empty.id.clear();
    // Each row holds a model, its expected English id and its expected multilingual id. "tiny"
    // becomes "tiny.en" and "small.en" becomes "small", while "large-v3-distil" stays as it is for
    // English and falls back to "large" for multilingual. Models without a twin, such as "mine"
    // and those starting with "ax-" or "pv-", come back as themselves.
    const Case cases[] = {
        {Model::large(), "large", "large"},
        {Model::tiny(), "tiny.en", "tiny"},
        {Model::base(), "base.en", "base"},
        {Model::baseEn(), "base.en", "base"},
        {Model::smallEn(), "small.en", "small"},
        {Model::mediumDistil(), "medium-distil", "medium"},
        {Model::largeV3(), "large-v3", "large"},
        {Model::largeV3Distil(), "large-v3-distil", "large"},
        {Model::largeDistil(), "large-distil", "large"},
        {Model::axSmallEn(), "ax-small.en", "ax-small.en"},
        {Model::axLargeV2Turbo(), "ax-large-v2_turbo", "ax-large-v2_turbo"},
        {Model::pvDeepgramNova2(), "pv-deepgram-nova-2", "pv-deepgram-nova-2"},
        {customSmall, "small.en", "small"},
        {customMine, "mine", "mine"},
        {noBase, "..--", "..--"},
        {empty, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.id.toStdString());
        EXPECT_EQ(manager->getEnglishModel(c.model).id, QString::fromLatin1(c.english));
        EXPECT_EQ(manager->getMultilingualModel(c.model).id, QString::fromLatin1(c.multilingual));
    }
    // "small" resolves to the built-in model, not the custom one of the same id.
    EXPECT_EQ(manager->getMultilingualModel(Model::smallEn()).name, QStringLiteral("Standard"));
}

TEST_F(ModelManagerLookups, DownloadedListsFollowCatalogueOrderAndScanMarksArriveLater) {
    // The mix covers local voice and language models, the speech-detection model, a name matching
    // no known model, and a file named after a cloud model. They are written out of catalogue
    // order so the sorting of the results is really tested.
    for (const char* name :
         {"ggml-tiny.bin", "ggml-large.bin", "phi-2.Q4_K_M.gguf", "mistral-7b-instruct-v0.1.gguf",
          "vad-v1.onnx", "ggml-unknown.bin", "ggml-pv-deepgram-nova-2.bin"}) {
        writeFile(support_ + u'/' + QString::fromLatin1(name));
    }
    writeFile(coreMLModelsFolderPath() + QStringLiteral("/openai_whisper-small.en/config.json"));
    writeFile(coreMLModelsFolderPath() + QStringLiteral("/.hidden"));
    addConfiguration("e.json", "custom-voice", "openai", "whisper-1");
    addConfiguration("f.json", "custom-chat", "anthropic", "claude");

    // Built directly instead of through settledManager(), because the state before events are
    // processed is checked too.
    ModelManager manager;
    EXPECT_FALSE(manager.hasDownloadedVoiceModel()) << "the scan's marks arrive through the main queue";
    TestEnvironment::processEvents();
    EXPECT_TRUE(manager.hasDownloadedVoiceModel());

    EXPECT_EQ(idsOf(manager.getDownloadedVoiceModels()), texts({"large", "tiny", "ax-small.en"}))
        << "cloud models never count, even when a file of their name exists";
    EXPECT_EQ(idsOf(manager.getDownloadedLanguageModels()),
              texts({"mistral-7b-instruct-v0.1", "phi-2.Q4_K_M"}));
    EXPECT_TRUE(manager.isDownloaded(Model::vadV1()))
        << "the speech-detection model on disk counts as downloaded";
    const auto state = manager.downloadState();
    EXPECT_EQ(state.count(QStringLiteral(".hidden")), 1u) << "every CoreML folder entry makes an entry";

    EXPECT_EQ(idsOf(manager.getAvailableVoiceModels(false)),
              texts({"large", "tiny", "ax-small.en", "custom-voice"}));
    // Cloud models are placed between the downloaded and the custom ones.
    EXPECT_EQ(idsOf(manager.getAvailableVoiceModels(true)),
              texts({"large", "tiny", "ax-small.en", "pv-deepgram-nova-2", "custom-voice"}));
    // Unlike custom voice models, custom language models are listed only when cloud models are
    // asked for, so "custom-chat" is absent here.
    EXPECT_EQ(idsOf(manager.getAvailableLanguageModels(false)),
              texts({"mistral-7b-instruct-v0.1", "phi-2.Q4_K_M"}));
    const auto withCloud = idsOf(manager.getAvailableLanguageModels(true));
    // Two downloaded, seven cloud and one custom model make ten. Index 2 is therefore the first
    // cloud entry, and the assertion guards that access.
    ASSERT_EQ(withCloud.size(), 2u + 7u + 1u);
    EXPECT_EQ(withCloud[2], "pv-gpt-4o-mini");
    EXPECT_EQ(withCloud.back(), "custom-chat");

    // In listing order, by file name alone.
    EXPECT_EQ(idsOf(manager.getVoiceModelsInAppFolder()), texts({"large", "pv-deepgram-nova-2", "tiny"}));
}

// Custom voice models need no file on disk to be available, yet they do not make
// hasDownloadedVoiceModel() true.
TEST_F(ModelManagerLookups, WithoutDownloadsOnlyCustomVoiceModelsAreAvailable) {
    addConfiguration("g.json", "custom-voice", "openai", "whisper-1");
    addConfiguration("h.json", "custom-chat", "openai", "gpt-4o");
    auto manager = settledManager();
    EXPECT_FALSE(manager->hasDownloadedVoiceModel());
    EXPECT_EQ(idsOf(manager->getAvailableVoiceModels(false)), texts({"custom-voice"}));
    EXPECT_TRUE(manager->getAvailableLanguageModels(false).empty());
    EXPECT_TRUE(manager->getVoiceModelsInAppFolder().empty());
}

TEST_F(ModelManagerLookups, ARunningDownloadIsNotDownloaded) {
    writeFile(support_ + QStringLiteral("/ggml-base.bin"));
    auto manager = settledManager();
    EXPECT_TRUE(manager->isDownloaded(Model::base()));
    // Progress is 1.0 for a model whose file was found and 0.0 for one with neither a file nor a
    // download.
    EXPECT_DOUBLE_EQ(manager->downloadProgress(Model::base()), 1.0);
    EXPECT_DOUBLE_EQ(manager->downloadProgress(Model::small()), 0.0);

    // A file that appeared since the last scan counts only once the run loop has turned.
    writeFile(support_ + QStringLiteral("/ggml-small.bin"));
    EXPECT_FALSE(manager->isModelDownloaded(Model::small()));
    TestEnvironment::processEvents();
    EXPECT_TRUE(manager->isModelDownloaded(Model::small()));
}

} // namespace
