/*
 * Derives a model's file name, addresses and label from its plain fields; nothing is cached, so a
 * changed field shows in the next call. Both addresses are built on fileName(), which makes `id`
 * and `type` decide where a file is looked for.
 */
#include "Models/Model.h"

#include "Core/AppFolders.h"
#include "Models/Language.h"
#include "Models/ModelSources.h"

bool Model::isEnglish() const {
    return language == Language::english().id;
}

bool Model::isCloud() const {
    return provider.id != IntelligenceProvider::local().id;
}

bool Model::isLite() const {
    return id.contains(QStringLiteral("distil"));
}

QString Model::fileName() const {
    if (engine == EngineType::ax) {
        // replace() changes the string in place, hence the copy of `id`. "ax-small.en" becomes
        // "openai_whisper-small.en", a folder name without an extension.
        return QString(id).replace(QStringLiteral("ax-"), QStringLiteral("openai_whisper-"));
    }
    // "phi-2.Q4_K_M" gives "phi-2.Q4_K_M.gguf"; a voice model leaves the switch, so "tiny.en"
    // gives "ggml-tiny.en.bin".
    switch (type) {
    case ModelType::language:
        return id + QStringLiteral(".gguf");
    case ModelType::vad:
        return id + QStringLiteral(".onnx");
    case ModelType::voice:
        break;
    }
    return QStringLiteral("ggml-") + id + QStringLiteral(".bin");
}

QString Model::localURL() const {
    const QString support = applicationSupportFolderURL();
    if (engine == EngineType::ax) {
        return support + u'/' + ModelSources::coreMLModelsRelativePath() + u'/' + fileName();
    }
    return support + u'/' + fileName();
}

QString Model::downloadURL() const {
    return ModelSources::fileServerBase() + fileName();
}

QString Model::displayName() const {
    // The first match wins and suffixes are not combined: "medium-distil" accepts English only,
    // yet it is labelled "Pro (Lite)".
    if (id.contains(QStringLiteral("distil"))) {
        return name + QStringLiteral(" (Lite)");
    }
    if (language == Language::english().id) {
        return name + QStringLiteral(" (English)");
    }
    if (provider.id != IntelligenceProvider::local().id) {
        return name + (provider.id == IntelligenceProvider::ollama().id ? QStringLiteral(" (Ollama)")
                                                                        : QStringLiteral(" (Cloud)"));
    }
    return name;
}

// The placeholders are spelled out; they are the modes' prompt placeholders.
QString Model::defaultPromptTemplate() {
    return QStringLiteral("{{ PROMPT }}{{ CONTEXT }} {{ EXAMPLES }}\n\nInput: {{ INPUT }}");
}

QString Model::defaultPromptExampleTemplate() {
    return QStringLiteral("\n\nInput: {{ EXAMPLE_INPUT }}\nOutput: {{ EXAMPLE_OUTPUT }}");
}

QString Model::mistralPromptTemplate() {
    return QStringLiteral("[INST] {{ PROMPT }}{{ CONTEXT }} {{ EXAMPLES }}\n\nInput: {{ INPUT }} [/INST]");
}
