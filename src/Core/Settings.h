#pragma once

// The vocabulary (words speech recognition should expect, in the user's order; duplicates and
// empty words allowed) and the text replacements (applied in list order), stored together as
// settings.json. A default-constructed value is the default: the one word "parlavinetto" and no
// replacements.

#include "Core/Replacement.h"

#include <QList>
#include <QMetaType>
#include <QStringList>
#include <nlohmann/json.hpp>

struct Settings {
    QStringList vocabulary{QStringLiteral("parlavinetto")};
    QList<Replacement> replacements;

    bool operator==(const Settings&) const = default;

    // {"vocabulary": [...], "replacements": [{"id", "original", "with"}, ...]}
    nlohmann::ordered_json toJson() const;

    // Reads leniently: a key that is missing or not an array gives an empty list; every array
    // element gives an entry. A vocabulary element that is a string stays as it is, a number
    // becomes its decimal text, a boolean "true" or "false", anything else the empty word.
    static Settings fromJson(const nlohmann::json& json);
};

Q_DECLARE_METATYPE(Settings)
