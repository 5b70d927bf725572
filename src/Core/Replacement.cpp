/*
 * Converts a replacement to and from JSON. Writing uses an ordered object so the keys keep the
 * order in which they are assigned, while reading sends each field through one lenient lookup that
 * never throws on a wrong type.
 */
#include "Core/Replacement.h"

namespace {
QString stringField(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        return {};
    }
    return QString::fromStdString(found->get_ref<const std::string&>());
}
} // namespace

nlohmann::ordered_json Replacement::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["original"] = original.toStdString();
    json["with"] = with.toStdString();
    return json;
}

Replacement Replacement::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return {};
    }
    return Replacement{stringField(json, "id"), stringField(json, "original"), stringField(json, "with")};
}
