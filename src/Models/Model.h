#pragma once

// The descriptor of one speech, language or speech-detection model: a plain value, copied
// freely, identified by its `id` (exact, case-sensitive). The built-in catalogue (the static
// functions below, defined in ModelCatalog.cpp) is built once and never changes; user-added cloud
// models are rebuilt from their configuration files by the ModelManager.
//
// Build one from the six fields that have no default, then set the others:
//     Model model(id, name, ModelType::language, 10, 10, QString());
//     model.provider = IntelligenceProvider::openai();
//
// The derived properties are computed on every call and are safe on any thread; `localURL()`
// asks for the support folder, which creates it when missing.

#include "Models/IntelligenceProvider.h"
#include "Models/ModelType.h"

#include <QString>
#include <optional>

struct Model {
    Model() = default;
    Model(QString id, QString name, ModelType type, int speed, int accuracy, QString size)
        : id(std::move(id)), name(std::move(name)), type(type), speed(speed), accuracy(accuracy),
          size(std::move(size)) {}

    QString id;
    QString name; // shared by sibling variants; displayName() adds the variant
    ModelType type = ModelType::voice;
    QString language = QStringLiteral("all"); // "all", or the id of the one Language it accepts
    int speed = 0;
    int accuracy = 0;
    QString size;                   // download size as display text
    std::optional<QString> hostURL; // preferred download address
    std::optional<QString> modelID; // the provider's own model name (user-added models)
    std::optional<QString> APIKey;  // credential of a user-added model
    QString promptTemplate = defaultPromptTemplate();
    QString promptExampleTemplate = defaultPromptExampleTemplate();
    IntelligenceProvider provider = IntelligenceProvider::local();
    IntelligenceProvider format = IntelligenceProvider::local();
    std::optional<QString> completionPath;
    bool experimental = false;
    bool deprecated = false;
    EngineType engine = EngineType::ggml;
    // A user-added model: the name of the configuration file it was read from, the one its
    // delete removes, whatever the file is named.
    std::optional<QString> configurationFileName;

    bool isEnglish() const;
    bool isCloud() const;
    bool isLite() const;
    // The name of the model's file (or CoreML folder) on disk, made from `id` alone.
    QString fileName() const;
    // Where that file or folder lives: the support folder, or the CoreML model folder for `ax`.
    QString localURL() const;
    // The address on the maker's model-file server.
    QString downloadURL() const;
    // `name` with " (Lite)", " (English)", " (Ollama)" or " (Cloud)" when one applies.
    QString displayName() const;

    static QString defaultPromptTemplate();
    static QString defaultPromptExampleTemplate();
    static QString mistralPromptTemplate();

    // The built-in catalogue.
    static const Model& vadV1();
    static const Model& tiny();
    static const Model& tinyEn();
    static const Model& base();
    static const Model& baseEn();
    static const Model& small();
    static const Model& smallEn();
    static const Model& medium();
    static const Model& mediumEn();
    static const Model& mediumDistil();
    static const Model& large();
    static const Model& largeV3();
    static const Model& largeV3Distil();
    static const Model& largeDistil();
    static const Model& axSmallEn();
    static const Model& axLargeV2Turbo();
    static const Model& pvDeepgramNova2();
    static const Model& pvDeepgramWhisperLarge();
    static const Model& mistral7bInstructV02();
    static const Model& mistral7bInstructV01();
    static const Model& emGermanLeoMistral();
    static const Model& phi2();
    static const Model& pvGpt4oMini();
    static const Model& pvGpt4o();
    static const Model& pvGpt35Turbo();
    static const Model& pvClaude3Sonnet();
    static const Model& pvClaude35Sonnet();
    static const Model& pvClaudeInstant12();
    static const Model& pvGroqLlama3_8b();
};
