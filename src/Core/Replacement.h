#pragma once

// One text replacement of the user's: every whole-word, case-insensitive occurrence of
// `original` in a transcript becomes `with`. Identified by `id` in lists and while it is edited.

#include <QString>
#include <nlohmann/json.hpp>

struct Replacement {
    QString id;
    QString original;
    QString with;

    bool operator==(const Replacement&) const = default;

    // {"id": ..., "original": ..., "with": ...}
    nlohmann::ordered_json toJson() const;
    // Each field is taken when it is a JSON string and is empty otherwise; a value that is not an
    // object gives three empty fields.
    static Replacement fromJson(const nlohmann::json& json);
};
