#pragma once

// The stored form of one user-added cloud model: one JSON object with exactly the keys "id",
// "name", "providerID", "modelID" and "APIKey", all strings, written in that order.

#include "Foundation/Result.h"

#include <QString>
#include <nlohmann/json.hpp>

struct ModelConfiguration {
    QString id;         // a UUID made when the user saves the model; also the file's name
    QString name;       // shown to the user
    QString providerID; // the `id` of the IntelligenceProvider that serves the model
    QString modelID;    // the provider's model name
    QString APIKey;     // the credential; kept in the SecretStore, written empty to files

    nlohmann::ordered_json toJson() const;
    // Strict: fails when any of the five keys is missing or not a string.
    static Result<ModelConfiguration, QString> fromJson(const nlohmann::json& json);
};
