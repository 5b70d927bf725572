#include "Modes/ChatStreamReader.h"

#include <QList>

namespace {

nlohmann::json parseJson(const QByteArray& text) {
    return nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

QString textOf(const nlohmann::json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_number() || value.is_boolean()) {
        return QString::fromStdString(value.dump());
    }
    return {};
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

std::vector<nlohmann::json> ChatStreamReader::parseDataLines(const QByteArray& text) {
    std::vector<nlohmann::json> values;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("data:")) {
            continue;
        }
        nlohmann::json value = parseJson(line.mid(5).trimmed());
        if (!value.is_discarded()) {
            values.push_back(std::move(value));
        }
    }
    return values;
}

QString ChatStreamReader::feed(const QByteArray& chunk) {
    pending_.append(chunk);
    if (!started_) {
        // Event streams begin with a field name; a reply that begins with "{" is one JSON object.
        const QByteArray start = pending_.trimmed();
        if (start.isEmpty()) {
            return {};
        }
        started_ = true;
        jsonBody_ = start.startsWith('{');
    }
    if (jsonBody_) {
        return {};
    }
    const qsizetype lastBreak = pending_.lastIndexOf('\n');
    if (lastBreak < 0) {
        return {};
    }
    const QByteArray complete = pending_.left(lastBreak + 1);
    pending_.remove(0, lastBreak + 1);
    return readLines(complete);
}

QString ChatStreamReader::finish() {
    const QByteArray rest = std::exchange(pending_, {});
    if (jsonBody_) {
        const nlohmann::json body = parseJson(rest);
        takeError(body.is_discarded() ? nlohmann::json::object() : body);
        if (!errorMessage_) {
            errorMessage_ = QString();
        }
        return {};
    }
    return readLines(rest);
}

QString ChatStreamReader::readLines(const QByteArray& text) {
    QString delta;
    for (const nlohmann::json& line : parseDataLines(text)) {
        const QString piece = deltaOf(line);
        if (!errorMessage_) {
            delta += piece;
        }
    }
    return delta;
}

void ChatStreamReader::takeError(const nlohmann::json& value) {
    const nlohmann::json* error = member(value, "error");
    if (!error) {
        return;
    }
    const nlohmann::json* message = member(*error, "message");
    errorMessage_ = message ? textOf(*message) : textOf(*error);
}

QString ChatStreamReader::deltaOf(const nlohmann::json& line) {
    if (member(line, "error")) {
        takeError(line);
        return {};
    }
    if (style_ == Style::anthropic) {
        const nlohmann::json* type = member(line, "type");
        if (!type || !type->is_string() || type->get<std::string>() != "content_block_delta") {
            return {};
        }
        const nlohmann::json* delta = member(line, "delta");
        const nlohmann::json* text = delta ? member(*delta, "text") : nullptr;
        return text && text->is_string() ? QString::fromStdString(text->get<std::string>()) : QString();
    }
    const nlohmann::json* choices = member(line, "choices");
    if (!choices || !choices->is_array() || choices->empty()) {
        return {};
    }
    const nlohmann::json* delta = member(choices->front(), "delta");
    const nlohmann::json* content = delta ? member(*delta, "content") : nullptr;
    return content ? textOf(*content) : QString();
}
