#pragma once

// Reading the JSON files of ours (user defaults, settings, modes, model configurations, recording
// metadata). Nesting deeper than any file of ours needs is refused before parsing: a hand-made
// file of a million brackets would otherwise parse, then overflow the stack when written back.
// Safe to call from any thread.

#include "Foundation/Result.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// Arrays and objects inside one another, counted from the outermost; our files need five.
inline constexpr int maximumJsonNestingDepth = 64;

enum class JsonReadFailure {
    unreadable, // the file could not be opened or read
    notJSON,    // the bytes are not one JSON document
    tooDeep,    // nested beyond maximumJsonNestingDepth
};

struct JsonReadError {
    JsonReadFailure kind;
    QString description;
};

// Whether the bytes open more than `limit` arrays or objects inside one another (brackets inside
// strings do not count).
bool exceedsJsonNestingDepth(const QByteArray& bytes, int limit = maximumJsonNestingDepth);

Result<nlohmann::json, JsonReadError> parseJsonDocument(const QByteArray& bytes);
Result<nlohmann::json, JsonReadError> readJsonFile(const QString& path);
