#pragma once

// A mode: the named configuration a dictation runs under (speech model and language, the
// language model with its prompt and examples, which context goes to the prompt, and the
// applications and sites that switch it on). Modes are plain values told apart by `key` alone.
//
// Each mode the user keeps is one JSON file holding all 21 fields. The reader is lenient: a
// missing key or a value of the wrong type takes the field's value in `defaultMode()`, so a
// hand-edited file never stops the application. `description` is written but not read back.

#include "Modes/PromptExample.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

struct Mode {
    QString key = QStringLiteral("default");
    QString name = QStringLiteral("Default");
    QString description;
    QString voiceModelID = QStringLiteral("small");
    QString language = QStringLiteral("en");
    bool translateToEnglish = false;
    bool literalPunctuation = false;
    bool realtimeOutput = false;
    bool languageModelEnabled = false;
    QString languageModelID = QStringLiteral("mistral-7b-instruct-v0.1");
    QString prompt;
    std::vector<PromptExample> promptExamples;
    QString contextTemplate = defaultContextTemplate();
    bool useSystemAudio = false;
    bool diarize = false;
    bool adjustOutputVolume = false;
    bool contextFromSelection = false;
    bool contextFromClipboard = false;
    bool contextFromActiveApplication = false;
    QStringList activationApps;
    QStringList activationSites;

    // Not part of the file: the name of the file in the modes folder this mode was read from, so
    // that saving and deleting reach that file whatever its name; empty for a mode not read from
    // one, which is stored under its key.
    QString storedFileName;

    // "Use the copied text as context to complete this task.\n\nCopied text: "
    static QString defaultContextTemplate();

    // The object written to a mode file: all 21 keys, no nulls.
    nlohmann::ordered_json toJson() const;

    // Builds a mode from a parsed value; anything that is not an object gives the default mode.
    static Mode fromJson(const nlohmann::json& value);

    // Reads a mode file. None, with "Error parsing metadata: ..." logged, when the file cannot be
    // read; a file that is not a JSON object reads as the default mode.
    static std::optional<Mode> load(const QString& path);
};

// What reading a mode file found, for callers that must not mistake a broken file for a mode.
struct ModeFileContent {
    enum class Kind { unreadable, notAnObject, object };
    Kind kind = Kind::unreadable;
    QString error;       // why the file could not be read or parsed
    bool hasKey = false; // the object holds "key" as a string
    Mode mode;           // the lenient reading (the default mode unless `kind` is object)
};

ModeFileContent readModeFile(const QString& path);

// The mode whose every field holds its default; built once.
const Mode& defaultMode();
