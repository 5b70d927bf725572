/*
 * Converts modes to and from JSON. Reading looks up the fields one by one and falls back to the
 * default mode for each, so a bad value costs one field and not the file. readModeFile adds what
 * went wrong, telling apart a file that could not be read, one without a JSON object and a proper
 * object; load reduces this to a mode or none. Writing uses an ordered object, so the keys stay in
 * the order in which toJson assigns them.
 */
#include "Modes/Mode.h"

#include "Foundation/JsonFile.h"
#include "Foundation/Logging.h"

#include <QFileInfo>
#include <QLocale>

namespace {

using Json = nlohmann::json;

QString fromUtf8(const std::string& text) {
    // The length is passed along, so a text with a null character inside is not cut off there.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toUtf8(const QString& text) {
    // toStdString encodes as UTF-8, the encoding nlohmann::json expects of its strings.
    return text.toStdString();
}

// Null covers both a value that is not an object and a key that is absent, so the readers below
// need a single check. The pointer leads into `value` and must not outlive it.
const Json* member(const Json& value, const char* key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

QString textOr(const Json& value, const char* key, const QString& fallback) {
    const Json* found = member(value, key);
    return found && found->is_string() ? fromUtf8(found->get<std::string>()) : fallback;
}

bool switchOr(const Json& value, const char* key, bool fallback) {
    const Json* found = member(value, key);
    return found && found->is_boolean() ? found->get<bool>() : fallback;
}

// Strings unchanged, numbers as plain decimals, booleans as "true"/"false", anything else empty.
QString textForm(const Json* value) {
    if (!value) {
        return {};
    }
    if (value->is_string()) {
        return fromUtf8(value->get<std::string>());
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (value->is_number_integer()) {
        // Unsigned values are read apart from signed ones because the upper half of their range
        // does not fit a signed integer: 18446744073709551615 would come out as -1.
        return value->is_number_unsigned() ? QString::number(value->get<std::uint64_t>())
                                           : QString::number(value->get<std::int64_t>());
    }
    if (value->is_number_float()) {
        // The shortest digits that read back as the same double, so 0.1 gives "0.1" without a tail
        // of rounding digits.
        return QString::number(value->get<double>(), 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

QStringList textListOr(const Json& value, const char* key, const QStringList& fallback) {
    const Json* found = member(value, key);
    if (!found || !found->is_array()) {
        return fallback;
    }
    QStringList texts;
    for (const Json& element : *found) {
        // An element of another type does not spoil the list: ["a", 1, null] gives "a", "1" and an
        // empty text, so count and positions are kept.
        texts.append(textForm(&element));
    }
    return texts;
}

nlohmann::ordered_json textArray(const QStringList& texts) {
    auto array = nlohmann::ordered_json::array();
    for (const QString& text : texts) {
        array.push_back(toUtf8(text));
    }
    return array;
}

} // namespace

QString Mode::defaultContextTemplate() {
    return QStringLiteral("Use the copied text as context to complete this task.\n\nCopied text: ");
}

nlohmann::ordered_json Mode::toJson() const {
    nlohmann::ordered_json json;
    json["key"] = toUtf8(key);
    json["name"] = toUtf8(name);
    json["description"] = toUtf8(description);
    json["voiceModelID"] = toUtf8(voiceModelID);
    json["language"] = toUtf8(language);
    json["translateToEnglish"] = translateToEnglish;
    json["literalPunctuation"] = literalPunctuation;
    json["realtimeOutput"] = realtimeOutput;
    json["languageModelEnabled"] = languageModelEnabled;
    json["languageModelID"] = toUtf8(languageModelID);
    json["prompt"] = toUtf8(prompt);
    auto examples = nlohmann::ordered_json::array();
    for (const PromptExample& example : promptExamples) {
        examples.push_back(example.toJson());
    }
    json["promptExamples"] = std::move(examples);
    json["contextTemplate"] = toUtf8(contextTemplate);
    json["useSystemAudio"] = useSystemAudio;
    json["diarize"] = diarize;
    json["adjustOutputVolume"] = adjustOutputVolume;
    json["contextFromSelection"] = contextFromSelection;
    json["contextFromClipboard"] = contextFromClipboard;
    json["contextFromActiveApplication"] = contextFromActiveApplication;
    json["activationApps"] = textArray(activationApps);
    json["activationSites"] = textArray(activationSites);
    return json;
}

Mode Mode::fromJson(const nlohmann::json& value) {
    const Mode& fallback = defaultMode();
    Mode mode;
    // A missing or mistyped list stays empty, as it is in the default mode. An element that is not
    // an object still adds an example, with both texts empty, because member and textForm pass the
    // null on.
    if (const Json* examples = member(value, "promptExamples"); examples && examples->is_array()) {
        for (const Json& element : *examples) {
            mode.promptExamples.emplace_back(textForm(member(element, "input")),
                                             textForm(member(element, "output")));
        }
    }
    mode.key = textOr(value, "key", fallback.key);
    mode.name = textOr(value, "name", fallback.name);
    mode.voiceModelID = textOr(value, "voiceModelID", fallback.voiceModelID);
    mode.language = textOr(value, "language", fallback.language);
    mode.translateToEnglish = switchOr(value, "translateToEnglish", fallback.translateToEnglish);
    mode.literalPunctuation = switchOr(value, "literalPunctuation", fallback.literalPunctuation);
    mode.realtimeOutput = switchOr(value, "realtimeOutput", fallback.realtimeOutput);
    mode.languageModelEnabled = switchOr(value, "languageModelEnabled", fallback.languageModelEnabled);
    mode.languageModelID = textOr(value, "languageModelID", fallback.languageModelID);
    mode.prompt = textOr(value, "prompt", fallback.prompt);
    mode.contextTemplate = textOr(value, "contextTemplate", fallback.contextTemplate);
    mode.useSystemAudio = switchOr(value, "useSystemAudio", fallback.useSystemAudio);
    mode.diarize = switchOr(value, "diarize", fallback.diarize);
    mode.adjustOutputVolume = switchOr(value, "adjustOutputVolume", fallback.adjustOutputVolume);
    mode.contextFromSelection = switchOr(value, "contextFromSelection", fallback.contextFromSelection);
    mode.contextFromClipboard = switchOr(value, "contextFromClipboard", fallback.contextFromClipboard);
    mode.contextFromActiveApplication =
        switchOr(value, "contextFromActiveApplication", fallback.contextFromActiveApplication);
    mode.activationApps = textListOr(value, "activationApps", fallback.activationApps);
    mode.activationSites = textListOr(value, "activationSites", fallback.activationSites);
    return mode;
}

ModeFileContent readModeFile(const QString& path) {
    ModeFileContent content;
    auto parsed = readJsonFile(path);
    if (!parsed.ok()) {
        content.error = parsed.error().description;
        // The kind still has its initial value, unreadable, at this point. Any other failure is
        // reported as notAnObject, with `content.mode` left at its defaults.
        if (parsed.error().kind == JsonReadFailure::unreadable) {
            return content;
        }
        content.kind = ModeFileContent::Kind::notAnObject;
        if (QFileInfo(path).size() == 0) {
            content.error = QStringLiteral("the file is empty");
        }
        return content;
    }
    const Json& document = parsed.value();
    // Done before the check for an object, so a document such as [] still fills in the default
    // mode, which load then returns.
    content.mode = Mode::fromJson(document);
    if (!document.is_object()) {
        content.kind = ModeFileContent::Kind::notAnObject;
        content.error = QStringLiteral("the file does not hold a JSON object");
        return content;
    }
    content.kind = ModeFileContent::Kind::object;
    const Json* key = member(document, "key");
    // The lenient reading hides a missing key behind "default". Recording it here lets ModeManager
    // take the key from the file name instead.
    content.hasKey = key && key->is_string();
    return content;
}

std::optional<Mode> Mode::load(const QString& path) {
    ModeFileContent content = readModeFile(path);
    if (content.kind == ModeFileContent::Kind::unreadable) {
        logError(QStringLiteral("Error parsing metadata: ") + content.error);
        return std::nullopt;
    }
    // The move is explicit because a member of a local variable would otherwise be copied into the
    // result.
    return std::move(content.mode);
}

const Mode& defaultMode() {
    // A local static is initialised once even when several threads make the first call, and
    // fromJson can hold the reference without copying the mode.
    static const Mode mode;
    return mode;
}
