/*
 * Turns the raw bytes of a chat reply into answer text. The first byte that is not blank decides
 * between two paths: a JSON body is only collected by feed and parsed in finish, while an event
 * stream is cut at line feeds and read line by line. Both paths share pending_ for unfinished
 * bytes and errorMessage_, which stops further reading once set. Call feed for each chunk in
 * order, then finish once, since the last line or the whole body may still be waiting.
 */
#include "Modes/ChatStreamReader.h"

#include <QList>
#include <cctype>

namespace {

nlohmann::json parseJson(const QByteArray& text) {
    // The final false turns exceptions off: bad input yields a discarded value, which callers must
    // test for.
    return nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

// Numbers and booleans keep their JSON spelling, so 42 gives "42"; null, arrays and objects give
// an empty string.
QString textOf(const nlohmann::json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_number() || value.is_boolean()) {
        return QString::fromStdString(value.dump());
    }
    return {};
}

// The pointer refers into the caller's tree and is valid only while that tree lives. Null covers
// both a missing key and a value that is not an object, so lookups can be chained.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The OpenAI style's text: the "content" of `part` ("delta" in a streamed line, "message" in a
// whole answer) of the first choice; empty when any of it is missing.
QString firstChoiceContent(const nlohmann::json& value, const char* part) {
    const nlohmann::json* choices = member(value, "choices");
    if (!choices || !choices->is_array() || choices->empty()) {
        return {};
    }
    const nlohmann::json* holder = member(choices->front(), part);
    const nlohmann::json* content = holder ? member(*holder, "content") : nullptr;
    return content ? textOf(*content) : QString();
}

} // namespace

QString ChatStreamReader::feed(const QByteArray& chunk) {
    if (errorMessage_) {
        return {};
    }
    QByteArrayView bytes(chunk);
    if (!started_) {
        // Event streams begin with a field name; a reply that begins with "{" is one JSON object.
        // Blank space before either means nothing.
        qsizetype first = 0;
        // The cast matters: std::isspace is undefined for negative values, which a plain char can
        // hold for bytes above 127.
        while (first < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[first]))) {
            ++first;
        }
        if (first == bytes.size()) {
            return {};
        }
        started_ = true;
        jsonBody_ = bytes[first] == '{';
        bytes = bytes.sliced(first);
    }
    if (jsonBody_) {
        keepPending(bytes);
        return {};
    }
    // The bytes kept from earlier chunks hold no line end: only this chunk is searched.
    const qsizetype lastBreak = bytes.lastIndexOf('\n');
    if (lastBreak < 0) {
        keepPending(bytes);
        return {};
    }
    // With chunks `data: {"a` and `":1}\nda`, the kept bytes and the new ones up to the line feed
    // form one whole line, and "da" waits for the next chunk.
    QByteArray complete = std::exchange(pending_, {});
    complete.append(bytes.first(lastBreak + 1));
    const QString delta = readLines(complete);
    keepPending(bytes.sliced(lastBreak + 1));
    return delta;
}

QString ChatStreamReader::finish() {
    const QByteArray rest = std::exchange(pending_, {});
    if (errorMessage_) {
        return {};
    }
    if (jsonBody_) {
        const nlohmann::json body = parseJson(rest);
        if (body.is_discarded()) {
            // An engaged optional holding an empty string marks a failure without a message;
            // assigning {} would clear the error instead.
            errorMessage_ = QString();
            return {};
        }
        if (member(body, "error")) {
            takeError(body);
            return {};
        }
        return answerOf(body);
    }
    return readLines(rest);
}

void ChatStreamReader::keepPending(QByteArrayView bytes) {
    if (pending_.size() + bytes.size() > maximumLineBytes) {
        failOverLongLine();
        return;
    }
    pending_.append(bytes);
}

void ChatStreamReader::failOverLongLine() {
    errorMessage_ = QStringLiteral("the reply holds a line longer than %1 bytes").arg(maximumLineBytes);
    pending_.clear();
    pending_.squeeze();
}

QString ChatStreamReader::readLines(const QByteArray& text) {
    QString delta;
    for (const QByteArray& line : text.split('\n')) {
        if (errorMessage_) {
            break;
        }
        // keepPending limits only the unfinished part, so a line completed by this chunk is
        // measured here.
        if (line.size() > maximumLineBytes) {
            failOverLongLine();
            break;
        }
        if (!line.startsWith("data:")) {
            continue;
        }
        // Trimming removes the space after the colon and the \r of a CRLF line end. The usual
        // closing line "data: [DONE]" is not valid JSON and is skipped below.
        const nlohmann::json value = parseJson(line.mid(5).trimmed());
        if (value.is_discarded()) {
            continue;
        }
        const QString piece = deltaOf(value);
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
    // Handles both {"error":{"message":"x"}} and {"error":"x"}: each gives "x".
    errorMessage_ = message ? textOf(*message) : textOf(*error);
}

QString ChatStreamReader::answerOf(const nlohmann::json& body) const {
    if (style_ == Style::anthropic) {
        const nlohmann::json* content = member(body, "content");
        if (!content || !content->is_array()) {
            return {};
        }
        QString answer;
        for (const nlohmann::json& block : *content) {
            const nlohmann::json* type = member(block, "type");
            const nlohmann::json* text = member(block, "text");
            if (type && type->is_string() && type->get<std::string>() == "text" && text &&
                text->is_string()) {
                answer += QString::fromStdString(text->get<std::string>());
            }
        }
        return answer;
    }
    return firstChoiceContent(body, "message");
}

QString ChatStreamReader::deltaOf(const nlohmann::json& line) {
    // Tested before the style, because an error event has a different type and the Anthropic
    // branch would drop it.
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
    return firstChoiceContent(line, "delta");
}
