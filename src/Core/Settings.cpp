/*
 * Maps the settings to and from their JSON form. Reading never fails on a wrong shape: missing or
 * mistyped lists are taken as empty, and elements are converted one by one, so list positions
 * match those in the document.
 */
#include "Core/Settings.h"

#include <QLocale>
#include <cmath>

namespace {

// Returns a reference either into `json`, which must outlive its use, or to a static empty array,
// so callers can loop without checking first.
const nlohmann::json& arrayAt(const nlohmann::json& json, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    if (!json.is_object()) {
        return empty;
    }
    const auto found = json.find(key);
    return found != json.end() && found->is_array() ? *found : empty;
}

QString numberText(const nlohmann::json& number) {
    // Tested first because an unsigned number also counts as an integer, and a value above the
    // signed 64-bit range would come out wrong through the signed branch.
    if (number.is_number_unsigned()) {
        return QString::number(number.get<std::uint64_t>());
    }
    if (number.is_number_integer()) {
        return QString::number(number.get<std::int64_t>());
    }
    const double value = number.get<double>();
    // Whole doubles lose their fraction, so 3.0 becomes "3". The bound keeps the cast within the
    // integer's range; larger values and fractions take the shortest text that reads back the
    // same, such as "2.5".
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString vocabularyWord(const nlohmann::json& element) {
    if (element.is_string()) {
        return QString::fromStdString(element.get_ref<const std::string&>());
    }
    if (element.is_number()) {
        return numberText(element);
    }
    if (element.is_boolean()) {
        return element.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

} // namespace

nlohmann::ordered_json Settings::toJson() const {
    nlohmann::ordered_json json;
    // Created before the loop so that an empty list is written as [] and not left out.
    json["vocabulary"] = nlohmann::ordered_json::array();
    for (const QString& word : vocabulary) {
        json["vocabulary"].push_back(word.toStdString());
    }
    json["replacements"] = nlohmann::ordered_json::array();
    for (const Replacement& replacement : replacements) {
        json["replacements"].push_back(replacement.toJson());
    }
    return json;
}

Settings Settings::fromJson(const nlohmann::json& json) {
    Settings settings;
    // A new Settings already holds the default word, which would otherwise precede the words read
    // from the file.
    settings.vocabulary.clear();
    for (const auto& element : arrayAt(json, "replacements")) {
        settings.replacements.append(Replacement::fromJson(element));
    }
    for (const auto& element : arrayAt(json, "vocabulary")) {
        settings.vocabulary.append(vocabularyWord(element));
    }
    return settings;
}
