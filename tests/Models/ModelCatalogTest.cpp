/*
 * Pins the model catalogue: ids and their order, file names and folders, display names, download
 * addresses and prompt templates. An entry's id leads to its file name, and that name leads to
 * both its local path and its address on the file server, while the hub address is stored per
 * entry. The tests change copies of entries, not the catalogue itself. The address settings are
 * shared by the whole process, so a test that writes one has to put it back. The last test covers
 * the JSON form of a user's own model configuration.
 */
#include "Models/ModelCatalog.h"

#include "Core/AppFolders.h"
#include "Models/ModelConfiguration.h"
#include "Models/ModelID.h"
#include "Models/ModelSources.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The ids become std::string because GoogleTest prints those as readable text when two lists
// differ.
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

TEST(ModelCatalog, FileNamesAndLocalPathsComeFromTheId) {
    struct Case {
        const Model& model;
        const char* fileName;
        bool inCoreMLFolder;
    };
    const Case cases[] = {
        {Model::tinyEn(), "ggml-tiny.en.bin", false},
        {Model::large(), "ggml-large.bin", false},
        {Model::largeV3Distil(), "ggml-large-v3-distil.bin", false},
        {Model::mediumDistil(), "ggml-medium-distil.bin", false},
        {Model::vadV1(), "vad-v1.onnx", false},
        {Model::mistral7bInstructV01(), "mistral-7b-instruct-v0.1.gguf", false},
        {Model::pvGpt4o(), "pv-gpt-4o.gguf", false},
        {Model::pvDeepgramNova2(), "ggml-pv-deepgram-nova-2.bin", false},
        {Model::axLargeV2Turbo(), "openai_whisper-large-v2_turbo", true},
        {Model::axSmallEn(), "openai_whisper-small.en", true},
    };
    const QString support = applicationSupportFolderURL();
    for (const Case& c : cases) {
        const QString expected = QString::fromLatin1(c.fileName);
        EXPECT_EQ(c.model.fileName(), expected) << c.model.id.toStdString();
        // CoreML models lie in a folder of their own, the others directly in the support folder.
        // Thus "ggml-tiny.en.bin" is expected at support + "/ggml-tiny.en.bin".
        const QString folder = c.inCoreMLFolder ? coreMLModelsFolderPath() : support;
        EXPECT_EQ(c.model.localURL(), folder + u'/' + expected) << c.model.id.toStdString();
    }
    EXPECT_EQ(coreMLModelsFolderPath(),
              support + QStringLiteral("/models/") + ModelSources::coreMLModelRepository);
    // The repository has the form owner/name, so the CoreML folder lies exactly two levels below
    // "/models/".
    EXPECT_EQ(ModelSources::coreMLModelRepository.count(u'/'), 1);
}

// An entry gets at most one suffix, so the order of the checks matters. The same cloud model reads
// "GPT-4o (Cloud)" as it stands, "GPT-4o (English)" once its language is "en" and "GPT-4o
// (Ollama)" once its provider is Ollama.
TEST(ModelCatalog, DisplayNamesApplyTheFirstMatchingSuffix) {
    Model ollama = Model::pvGpt4o();
    ollama.provider = IntelligenceProvider::ollama();
    Model englishCloud = Model::pvGpt4o();
    englishCloud.language = QStringLiteral("en");
    // Only the exact language "en" counts as English: "en-US" adds no suffix.
    Model regionalEnglish = Model::tiny();
    regionalEnglish.language = QStringLiteral("en-US");
    // A cloud format on an on-device model does not make it a cloud model, so its name stays plain
    // "Fast".
    Model localWithCloudFormat = Model::tiny();
    localWithCloudFormat.format = IntelligenceProvider::openai();
    struct Case {
        Model model;
        const char* displayName;
    };
    const Case cases[] = {
        {Model::largeDistil(), "Ultra (Lite)"},
        {Model::tinyEn(), "Fast (English)"},
        {Model::tiny(), "Fast"},
        {Model::pvGpt4o(), "GPT-4o (Cloud)"},
        {Model::pvDeepgramNova2(), "Nova 2 (Cloud)"},
        {ollama, "GPT-4o (Ollama)"},
        {englishCloud, "GPT-4o (English)"},
        {regionalEnglish, "Fast"},
        {localWithCloudFormat, "Fast"},
        {Model::emGermanLeoMistral(), "Standard (German)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.model.displayName(), QString::fromLatin1(c.displayName)) << c.model.id.toStdString();
    }
    EXPECT_FALSE(regionalEnglish.isEnglish());
    EXPECT_FALSE(localWithCloudFormat.isCloud());
    EXPECT_TRUE(Model::largeV3Distil().isLite());
}

// The lists are compared with their order, so adding, removing or moving an entry has to be
// repeated here.
TEST(ModelCatalog, ListsAreInCatalogueOrder) {
    EXPECT_EQ(idsOf(allVoiceModelList()),
              texts({"pv-deepgram-nova-2", "large", "medium", "medium.en", "small", "small.en", "base",
                     "base.en", "tiny", "tiny.en", "large-v3-distil", "large-v3", "large-distil",
                     "medium-distil", "ax-large-v2_turbo", "ax-small.en"}));
    EXPECT_EQ(idsOf(allLanguageModelList()),
              texts({"pv-gpt-4o-mini", "pv-gpt-4o", "pv-gpt-3.5-turbo", "pv-claude-3-sonnet",
                     "pv-claude-3-5-sonnet", "pv-claude-instant-1.2", "pv-groq-llama-3-8b",
                     "mistral-7b-instruct-v0.2.Q4_K_M", "mistral-7b-instruct-v0.1",
                     "em_german_leo_mistral.Q4_K_M", "phi-2.Q4_K_M"}));
    // Of the 11 language models above, 7 ids start with "pv-", which leaves 4 local ones. Among
    // the voice models only "pv-deepgram-nova-2" does.
    EXPECT_EQ(localLanguageModelList().size(), 4u);
    EXPECT_EQ(cloudVoiceModelList().size(), 1u);
}

TEST(ModelCatalog, CloudAndOnDeviceEntriesFollowTheirKind) {
    std::vector<Model> everything = allVoiceModelList();
    // The two calls must return the same vector, or begin and end would belong to different
    // containers. The list function therefore has to return a reference to one stored list, not a
    // fresh copy.
    everything.insert(everything.end(), allLanguageModelList().begin(), allLanguageModelList().end());
    // The speech detector is in neither list and has to be added by hand to be covered.
    everything.push_back(Model::vadV1());
    everything.push_back(Model::pvDeepgramWhisperLarge());
    for (const Model& model : everything) {
        SCOPED_TRACE(model.id.toStdString());
        // The "pv-" prefix of the id decides which rules apply. A cloud entry without the prefix,
        // or an on-device entry with it, fails on isCloud().
        if (model.id.startsWith(QStringLiteral("pv-"))) {
            EXPECT_TRUE(model.isCloud());
            EXPECT_EQ(model.provider.id, IntelligenceProvider::parlavinetto().id);
            EXPECT_EQ(model.size, QStringLiteral("0 kB"));
            EXPECT_FALSE(model.hostURL);
        } else {
            EXPECT_FALSE(model.isCloud());
            EXPECT_EQ(model.format.id, IntelligenceProvider::local().id);
            EXPECT_FALSE(model.completionPath);
        }
        // A catalogue entry of either kind carries no key and no model ID.
        EXPECT_FALSE(model.APIKey);
        EXPECT_FALSE(model.modelID);
    }
    EXPECT_EQ(Model::pvClaudeInstant12().name, QStringLiteral("Claude 3 Haiku"));
    EXPECT_EQ(Model::pvClaude35Sonnet().completionPath, QStringLiteral("/anthropic/v1/messages"));
    EXPECT_EQ(Model::pvGroqLlama3_8b().completionPath, QStringLiteral("/groq/v1/chat/completions"));
    EXPECT_EQ(Model::pvDeepgramNova2().format.id, IntelligenceProvider::deepgram().id);
    EXPECT_TRUE(Model::axLargeV2Turbo().deprecated);
    EXPECT_EQ(Model::axSmallEn().engine, EngineType::ax);
}

TEST(ModelCatalog, DownloadAddresses) {
    const QString hub = ModelSourceKeys::modelHubAddress.read();
    const QString maker = ModelSources::fileServerBase();
    struct Case {
        const Model& model;
        const char* hubFile; // nullptr: no hub address
    };
    // The name on the hub can differ from the local one: Model::large() is fetched as
    // ggml-large-v2.bin but stored as ggml-large.bin. The file server uses the local name, which
    // is why downloadURL() below is built from fileName() whatever the hub calls the file.
    const Case cases[] = {
        {Model::tiny(), "ggerganov/whisper.cpp/resolve/main/ggml-tiny.bin?download=true"},
        {Model::mediumEn(), "ggerganov/whisper.cpp/resolve/main/ggml-medium.en.bin?download=true"},
        {Model::large(), "ggerganov/whisper.cpp/resolve/main/ggml-large-v2.bin?download=true"},
        {Model::largeV3Distil(),
         "distil-whisper/distil-large-v3-ggml/resolve/main/ggml-distil-large-v3.bin?download=true"},
        {Model::mistral7bInstructV01(), "TheBloke/Mistral-7B-Instruct-v0.1-GGUF/resolve/main/"
                                        "mistral-7b-instruct-v0.1.Q4_K_M.gguf?download=true"},
        {Model::mediumDistil(), nullptr},
        {Model::largeDistil(), nullptr},
        {Model::axSmallEn(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.id.toStdString());
        if (c.hubFile) {
            // hostURL is optional and must hold a value before it is dereferenced.
            ASSERT_TRUE(c.model.hostURL);
            EXPECT_EQ(*c.model.hostURL, hub + QString::fromLatin1(c.hubFile));
        } else {
            EXPECT_FALSE(c.model.hostURL);
        }
        EXPECT_EQ(c.model.downloadURL(), maker + c.model.fileName());
    }
    // For the speech detector both addresses are the same, so a failed hub probe leads back to the
    // same place.
    EXPECT_EQ(Model::vadV1().hostURL, Model::vadV1().downloadURL());
    EXPECT_EQ(Model::largeDistil().downloadURL(), maker + QStringLiteral("ggml-large-distil.bin"));

    // The file-server address is read at every use, with or without its trailing "/".
    ModelSourceKeys::modelFileServerAddress.write(QStringLiteral("http://127.0.0.1:9/files"));
    EXPECT_EQ(Model::tiny().downloadURL(), QStringLiteral("http://127.0.0.1:9/files/ggml-tiny.bin"));
    // The setting outlives this test; without this line later tests in the process would be sent
    // to the address written above.
    ModelSourceKeys::modelFileServerAddress.write(maker);
}

TEST(ModelCatalog, InTheTestsNoDownloadAddressLeavesThisMachine) {
    std::vector<Model> everything = allVoiceModelList();
    everything.insert(everything.end(), allLanguageModelList().begin(), allLanguageModelList().end());
    everything.push_back(Model::vadV1());
    for (const Model& model : everything) {
        SCOPED_TRACE(model.id.toStdString());
        // Cloud entries and the models that come only from the file server have no hub address, so
        // it is checked where there is one. Cloud entries are left out of the second check.
        if (model.hostURL) {
            EXPECT_EQ(QUrl(*model.hostURL).host(), QStringLiteral("127.0.0.1"));
        }
        if (!model.isCloud()) {
            EXPECT_EQ(QUrl(model.downloadURL()).host(), QStringLiteral("127.0.0.1"));
        }
    }
}

// The templates are compared character by character, because spaces and line breaks become part of
// the text the model is given. The two Mistral versions share one template, and GPT-4o uses the
// default.
TEST(ModelCatalog, PromptTemplates) {
    EXPECT_EQ(Model::defaultPromptTemplate(),
              QStringLiteral("{{ PROMPT }}{{ CONTEXT }} {{ EXAMPLES }}\n\nInput: {{ INPUT }}"));
    EXPECT_EQ(Model::defaultPromptExampleTemplate(),
              QStringLiteral("\n\nInput: {{ EXAMPLE_INPUT }}\nOutput: {{ EXAMPLE_OUTPUT }}"));
    EXPECT_EQ(Model::mistral7bInstructV01().promptTemplate, Model::mistral7bInstructV02().promptTemplate);
    EXPECT_EQ(
        Model::mistral7bInstructV01().promptTemplate,
        QStringLiteral("[INST] {{ PROMPT }}{{ CONTEXT }} {{ EXAMPLES }}\n\nInput: {{ INPUT }} [/INST]"));
    EXPECT_EQ(Model::emGermanLeoMistral().promptExampleTemplate,
              QStringLiteral("USER: {{ EXAMPLE_INPUT }}\nASSISTANT: {{ EXAMPLE_OUTPUT }}"));
    EXPECT_EQ(Model::phi2().promptTemplate,
              QStringLiteral("{{ PROMPT }}\n{{ CONTEXT }}\n{{ EXAMPLES }}\nInstruct: {{ INPUT }}\nOutput:"));
    // The quotation marks at both ends of this template belong to its text; they are not left over
    // from escaping.
    EXPECT_EQ(Model::phi2().promptExampleTemplate,
              QStringLiteral("\"\n\nInstruct: {{ EXAMPLE_INPUT }}\nOutput: {{ EXAMPLE_OUTPUT }}\""));
    EXPECT_EQ(Model::pvGpt4o().promptTemplate, Model::defaultPromptTemplate());
}

TEST(ModelConfiguration, EncodesFiveKeysInOrderAndDecodesStrictly) {
    const ModelConfiguration configuration{QStringLiteral("A-1"), QStringLiteral("Mine"),
                                           QStringLiteral("groq"), QStringLiteral("llama"),
                                           QStringLiteral("k")};
    const auto json = configuration.toJson();
    // A plain nlohmann::json sorts its keys and would put "APIKey" first. Comparing the text makes
    // sure that toJson() keeps the order id, name, providerID, modelID, APIKey.
    EXPECT_EQ(json.dump(),
              R"({"id":"A-1","name":"Mine","providerID":"groq","modelID":"llama","APIKey":"k"})");
    // Parsing the text again gives a plain json value with sorted keys, so decoding has to find
    // its fields by name and not by position.
    const auto decoded = ModelConfiguration::fromJson(nlohmann::json::parse(json.dump()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().modelID, QStringLiteral("llama"));

    // Both broken variants start from a fresh parse, so they differ from the valid form in one
    // point: a missing key, then a number where text belongs.
    auto withoutKey = nlohmann::json::parse(json.dump());
    withoutKey.erase("APIKey");
    EXPECT_FALSE(ModelConfiguration::fromJson(withoutKey));
    auto numeric = nlohmann::json::parse(json.dump());
    numeric["name"] = 3;
    EXPECT_FALSE(ModelConfiguration::fromJson(numeric));
    // Something other than an object has to come back as a failed result; an exception would fail
    // the test.
    EXPECT_FALSE(ModelConfiguration::fromJson(nlohmann::json::array()));
    EXPECT_EQ(ModelID::whisper1().type, ModelType::voice);
    EXPECT_EQ(ModelID::gpt4oMini().type, ModelType::language);
}

} // namespace
