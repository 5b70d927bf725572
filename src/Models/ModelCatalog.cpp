/*
 * Builds the catalogue constants declared in Model and groups copies of them into lists. Small
 * helpers each take a Model by value, set a few fields and return it, so a definition reads from
 * the inside out: voice() or languageModel() makes the base, and the wrappers add an address, a
 * provider or a flag. PV_MODEL turns each expression into an accessor with a static object, built
 * on the first call. Defining a constant does not list it; it must also be named in a list
 * function below.
 */
#include "Models/ModelCatalog.h"

#include "Core/AppFolders.h"
#include "Models/ModelSources.h"

namespace {

const QString whisperRepository = QStringLiteral("ggerganov/whisper.cpp");

// The base of nearly every entry. The provider and format stay local, the engine stays ggml and
// `hostURL` stays empty until a wrapper changes them. `languageId` is "all" or one language code
// such as "en".
Model voice(const char* id, const char* name, const char* languageId, int speed, int accuracy,
            const char* size) {
    Model model(QString::fromLatin1(id), QString::fromLatin1(name), ModelType::voice, speed, accuracy,
                QString::fromLatin1(size));
    model.language = QString::fromLatin1(languageId);
    return model;
}

// Sets the preferred address only. The name on disk still comes from fileName(), so the
// repository's file may be called something else: `large` is fetched as "ggml-large-v2.bin" but
// its fileName() is "ggml-large.bin".
Model fromHub(Model model, const QString& repository, const QString& file) {
    model.hostURL = ModelSources::hubFileAddress(repository, file);
    return model;
}

Model whisperFromHub(Model model, const char* file = nullptr) {
    // Worked out before the call below, because it reads `model.id` and that call moves `model`
    // away; inside one argument list the order of the two would not be fixed. Without `file`,
    // "base.en" gives "ggml-base.en.bin", the same as fileName().
    const QString name =
        file ? QString::fromLatin1(file) : QStringLiteral("ggml-") + model.id + QStringLiteral(".bin");
    return fromHub(std::move(model), whisperRepository, name);
}

Model markExperimental(Model model) {
    model.experimental = true;
    return model;
}

// Makes the entry a cloud model: its provider is no longer local, so isCloud() is true. The
// provider is the same for each model passed through here, while `format` tells them apart, for
// example anthropic together with "/anthropic/v1/messages".
Model cloud(Model model, const IntelligenceProvider& format, const char* completionPath = nullptr) {
    model.provider = IntelligenceProvider::parlavinetto();
    model.format = format;
    // Replaces whatever size the base was given, since nothing is downloaded.
    model.size = QStringLiteral("0 kB");
    // Without a path the optional stays empty, as for the Deepgram entries, instead of holding an
    // empty string that would count as a value.
    if (completionPath) {
        model.completionPath = QString::fromLatin1(completionPath);
    }
    return model;
}

// Borrows voice() for the shared fields and then corrects the type. The type must be set, because
// it selects the ".gguf" file name and the GGUF check after a download.
Model languageModel(const char* id, const char* name, const char* languageId, int speed, int accuracy,
                    const char* size) {
    Model model = voice(id, name, languageId, speed, accuracy, size);
    model.type = ModelType::language;
    return model;
}

// A hosted language model for any language. The size passed here is only a filler for the
// parameter; cloud() sets it again.
Model chat(const char* id, const char* name, int speed, int accuracy, const IntelligenceProvider& format,
           const char* completionPath) {
    return cloud(languageModel(id, name, "all", speed, accuracy, "0 kB"), format, completionPath);
}

// Replaces both prompt templates, so a caller that wants a default one must pass it explicitly.
// `file` is the name in the repository: "mistral-7b-instruct-v0.1" is fetched from a file ending
// in ".Q4_K_M.gguf" but is stored as "mistral-7b-instruct-v0.1.gguf".
Model chatOnDevice(Model model, const char* repository, const char* file, QString promptTemplate,
                   QString exampleTemplate) {
    model.promptTemplate = std::move(promptTemplate);
    model.promptExampleTemplate = std::move(exampleTemplate);
    return fromHub(std::move(model), QString::fromLatin1(repository), QString::fromLatin1(file));
}

// Switches the engine, which also moves the model to the CoreML folder and drops the file
// extension. The id should begin with "ax-", the part fileName() replaces. No `hostURL` is set, so
// downloadURL() is the only address the model itself gives.
Model ax(Model model) {
    model.engine = EngineType::ax;
    return markExperimental(std::move(model));
}

} // namespace

// Variadic, so that a comma outside parentheses in the initialiser, for instance in a lambda's
// body, does not split it into separate macro arguments.
#define PV_MODEL(function, ...)                                                                              \
    const Model& Model::function() {                                                                         \
        static const Model value = __VA_ARGS__;                                                              \
        return value;                                                                                        \
    }

// A lambda called at once, because the address depends on fileName(), which needs the id and type
// already in place. Here it yields "vad-v1.onnx".
PV_MODEL(vadV1, [] {
    Model vad(QStringLiteral("vad-v1"), QStringLiteral("Voice Detection"), ModelType::vad, 10, 10,
              QStringLiteral("2 MB"));
    vad.hostURL = ModelSources::fileServerBase() + vad.fileName();
    return vad;
}())

PV_MODEL(tiny, whisperFromHub(voice("tiny", "Fast", "all", 10, 1, "75 MB")))
PV_MODEL(tinyEn, whisperFromHub(voice("tiny.en", "Fast", "en", 10, 1, "75 MB")))
PV_MODEL(base, whisperFromHub(voice("base", "Nano", "all", 9, 3, "150 MB")))
PV_MODEL(baseEn, whisperFromHub(voice("base.en", "Nano", "en", 9, 3, "150 MB")))
PV_MODEL(small, whisperFromHub(voice("small", "Standard", "all", 8, 5, "500 MB")))
PV_MODEL(smallEn, whisperFromHub(voice("small.en", "Standard", "en", 8, 5, "500 MB")))
PV_MODEL(medium, whisperFromHub(voice("medium", "Pro", "all", 6, 8, "1.5 GB")))
PV_MODEL(mediumEn, whisperFromHub(voice("medium.en", "Pro", "en", 6, 8, "1.5 GB")))
PV_MODEL(mediumDistil, markExperimental(voice("medium-distil", "Pro", "en", 7, 7, "800 MB")))
PV_MODEL(large, whisperFromHub(voice("large", "Ultra", "all", 5, 10, "3 GB"), "ggml-large-v2.bin"))
PV_MODEL(largeV3, markExperimental(whisperFromHub(voice("large-v3", "Ultra V3", "all", 5, 10, "3 GB"),
                                                  "ggml-large-v3.bin")))
PV_MODEL(largeV3Distil, markExperimental(fromHub(voice("large-v3-distil", "Ultra V3", "all", 5, 10, "1.5 GB"),
                                                 QStringLiteral("distil-whisper/distil-large-v3-ggml"),
                                                 QStringLiteral("ggml-distil-large-v3.bin"))))
PV_MODEL(largeDistil, markExperimental(voice("large-distil", "Ultra", "en", 7, 8, "1.5 GB")))
PV_MODEL(axSmallEn, ax(voice("ax-small.en", "Standard Turbo", "en", 8, 5, "500 MB")))
PV_MODEL(axLargeV2Turbo, [] {
    // Both flags end up set: ax() marks the model experimental and the next line deprecated. It
    // remains in the list of local voice models.
    Model turbo = ax(voice("ax-large-v2_turbo", "Ultra Turbo", "all", 7, 10, "1.5 GB"));
    turbo.deprecated = true;
    return turbo;
}())

PV_MODEL(pvDeepgramNova2,
         cloud(voice("pv-deepgram-nova-2", "Nova 2", "all", 10, 7, "0 kB"), IntelligenceProvider::deepgram()))
PV_MODEL(pvDeepgramWhisperLarge,
         markExperimental(cloud(voice("pv-deepgram-whisper-large", "Ultra Deepgram", "all", 7, 9, "0 kB"),
                                IntelligenceProvider::deepgram())))

PV_MODEL(mistral7bInstructV02,
         markExperimental(chatOnDevice(
             languageModel("mistral-7b-instruct-v0.2.Q4_K_M", "Standard v2", "en", 5, 7, "4.37 GB"),
             "TheBloke/Mistral-7B-Instruct-v0.2-GGUF", "mistral-7b-instruct-v0.2.Q4_K_M.gguf",
             Model::mistralPromptTemplate(), Model::defaultPromptExampleTemplate())))
PV_MODEL(mistral7bInstructV01,
         chatOnDevice(languageModel("mistral-7b-instruct-v0.1", "Standard v1", "en", 5, 6, "4.37 GB"),
                      "TheBloke/Mistral-7B-Instruct-v0.1-GGUF", "mistral-7b-instruct-v0.1.Q4_K_M.gguf",
                      Model::mistralPromptTemplate(), Model::defaultPromptExampleTemplate()))
PV_MODEL(
    emGermanLeoMistral,
    markExperimental(chatOnDevice(
        languageModel("em_german_leo_mistral.Q4_K_M", "Standard (German)", "de", 5, 7, "4.37 GB"),
        "TheBloke/em_german_leo_mistral-GGUF", "em_german_leo_mistral.Q4_K_M.gguf",
        QStringLiteral("Du bist ein hilfreicher Assistent. {{ PROMPT }}{{ CONTEXT }} {{ EXAMPLES }} USER: "
                       "{{ INPUT }} ASSISTANT:"),
        QStringLiteral("USER: {{ EXAMPLE_INPUT }}\nASSISTANT: {{ EXAMPLE_OUTPUT }}"))))
PV_MODEL(phi2,
         markExperimental(chatOnDevice(
             languageModel("phi-2.Q4_K_M", "Nano", "en", 8, 4, "1.79 GB"), "TheBloke/phi-2-GGUF",
             "phi-2.Q4_K_M.gguf",
             QStringLiteral("{{ PROMPT }}\n{{ CONTEXT }}\n{{ EXAMPLES }}\nInstruct: {{ INPUT }}\nOutput:"),
             QStringLiteral("\"\n\nInstruct: {{ EXAMPLE_INPUT }}\nOutput: {{ EXAMPLE_OUTPUT }}\""))))

PV_MODEL(pvGpt4oMini,
         chat("pv-gpt-4o-mini", "GPT-4o mini", 9, 7, IntelligenceProvider::openai(), "/v1/chat/completions"))
PV_MODEL(pvGpt4o, chat("pv-gpt-4o", "GPT-4o", 8, 8, IntelligenceProvider::openai(), "/v1/chat/completions"))
PV_MODEL(pvGpt35Turbo, chat("pv-gpt-3.5-turbo", "GPT-3.5 Turbo", 9, 6, IntelligenceProvider::openai(),
                            "/v1/chat/completions"))
PV_MODEL(pvClaude3Sonnet, chat("pv-claude-3-sonnet", "Claude 3 Sonnet", 7, 8,
                               IntelligenceProvider::anthropic(), "/anthropic/v1/messages"))
PV_MODEL(pvClaude35Sonnet, chat("pv-claude-3-5-sonnet", "Claude 3.5 Sonnet", 8, 9,
                                IntelligenceProvider::anthropic(), "/anthropic/v1/messages"))
PV_MODEL(pvClaudeInstant12, chat("pv-claude-instant-1.2", "Claude 3 Haiku", 9, 6,
                                 IntelligenceProvider::anthropic(), "/anthropic/v1/messages"))
PV_MODEL(pvGroqLlama3_8b, chat("pv-groq-llama-3-8b", "Llama 3 8b", 10, 5, IntelligenceProvider::groq(),
                               "/groq/v1/chat/completions"))

#undef PV_MODEL

const std::vector<Model>& cloudVoiceModelList() {
    // Calling the accessors builds any constant that does not exist yet, so the lists need no
    // set-up step.
    static const std::vector<Model> list{Model::pvDeepgramNova2()};
    return list;
}

const std::vector<Model>& localVoiceModelList() {
    // The nine regular models come first, from large to tiny, with the multilingual one ahead of
    // its English variant; the six experimental ones follow.
    static const std::vector<Model> list{
        Model::large(),        Model::medium(),         Model::mediumEn(),  Model::small(),
        Model::smallEn(),      Model::base(),           Model::baseEn(),    Model::tiny(),
        Model::tinyEn(),       Model::largeV3Distil(),  Model::largeV3(),   Model::largeDistil(),
        Model::mediumDistil(), Model::axLargeV2Turbo(), Model::axSmallEn(),
    };
    return list;
}

const std::vector<Model>& allVoiceModelList() {
    static const std::vector<Model> list = [] {
        // Starts from a copy, because the cloud list itself is constant. Cloud entries therefore
        // come first: 1 cloud and 15 local models give 16.
        std::vector<Model> all = cloudVoiceModelList();
        // begin() and end() come from two separate calls, which is valid only because the function
        // returns a reference to the same static list each time.
        all.insert(all.end(), localVoiceModelList().begin(), localVoiceModelList().end());
        return all;
    }();
    return list;
}

const std::vector<Model>& cloudLanguageModelList() {
    static const std::vector<Model> list{
        Model::pvGpt4oMini(),     Model::pvGpt4o(),          Model::pvGpt35Turbo(),
        Model::pvClaude3Sonnet(), Model::pvClaude35Sonnet(), Model::pvClaudeInstant12(),
        Model::pvGroqLlama3_8b(),
    };
    return list;
}

const std::vector<Model>& localLanguageModelList() {
    static const std::vector<Model> list{Model::mistral7bInstructV02(), Model::mistral7bInstructV01(),
                                         Model::emGermanLeoMistral(), Model::phi2()};
    return list;
}

const std::vector<Model>& allLanguageModelList() {
    // Joined in the same way as the voice lists: 7 cloud models, then 4 local ones, 11 in all.
    static const std::vector<Model> list = [] {
        std::vector<Model> all = cloudLanguageModelList();
        all.insert(all.end(), localLanguageModelList().begin(), localLanguageModelList().end());
        return all;
    }();
    return list;
}

const QString& coreMLModelsFolderPath() {
    // The support folder is asked for on the first call only, and the path is kept from then on.
    // Model::localURL() asks again each time but joins the same parts.
    static const QString path =
        applicationSupportFolderURL() + u'/' + ModelSources::coreMLModelsRelativePath();
    return path;
}
