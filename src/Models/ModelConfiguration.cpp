/*
 * Converts a model configuration to and from JSON, passing text through UTF-8 in both directions.
 * toJson() writes `APIKey` as it stands, so a caller that wants it empty must clear it first.
 */
#include "Models/ModelConfiguration.h"

nlohmann::ordered_json ModelConfiguration::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["providerID"] = providerID.toStdString();
    json["modelID"] = modelID.toStdString();
    json["APIKey"] = APIKey.toStdString();
    return json;
}

Result<ModelConfiguration, QString> ModelConfiguration::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return fail(QStringLiteral("a model configuration must be a JSON object"));
    }
    QString fields[5];
    // The order must match the members of ModelConfiguration, since `fields` fills them by
    // position.
    const char* keys[5] = {"id", "name", "providerID", "modelID", "APIKey"};
    for (int index = 0; index < 5; ++index) {
        const auto found = json.find(keys[index]);
        // The type is tested first because get<std::string>() throws on any other type.
        if (found == json.end() || !found->is_string()) {
            return fail(
                QStringLiteral("the key \"%1\" is missing or not a string").arg(QLatin1String(keys[index])));
        }
        fields[index] = QString::fromStdString(found->get<std::string>());
    }
    return ModelConfiguration{fields[0], fields[1], fields[2], fields[3], fields[4]};
}
