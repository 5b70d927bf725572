/*
 * Reads a file and parses it as JSON, telling apart a file that cannot be read, one nested too
 * deeply and one that is not JSON. The depth is scanned on the raw bytes before the parser sees
 * them.
 */
#include "Foundation/JsonFile.h"

#include <QFile>

// Counts open brackets in a single pass without recursion and stops at the first one past the
// limit: with a limit of 2, "[[[" is true and "[[]]" false. Whether brackets match is left to the
// parser.
bool exceedsJsonNestingDepth(const QByteArray& bytes, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char byte : bytes) {
        // Brackets within a string are text and must not count.
        if (inString) {
            // A backslash covers just the byte after it, so an escaped quote does not end the
            // string, but a quote after two backslashes does.
            if (escaped) {
                escaped = false;
            } else if (byte == '\\') {
                escaped = true;
            } else if (byte == '"') {
                inString = false;
            }
            continue;
        }
        switch (byte) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return true;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

Result<nlohmann::json, JsonReadError> parseJsonDocument(const QByteArray& bytes) {
    if (exceedsJsonNestingDepth(bytes)) {
        return fail(
            JsonReadError{JsonReadFailure::tooDeep,
                          QStringLiteral("nested more than %1 levels deep").arg(maximumJsonNestingDepth)});
    }
    // The last argument turns exceptions off; a failed parse comes back as a discarded value
    // instead.
    nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded()) {
        return fail(JsonReadError{JsonReadFailure::notJSON, QStringLiteral("not valid JSON")});
    }
    return document;
}

Result<nlohmann::json, JsonReadError> readJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(JsonReadError{JsonReadFailure::unreadable, file.errorString()});
    }
    const QByteArray bytes = file.readAll();
    // readAll() gives back whatever it got before an error, so only the error state tells a
    // partial read from a whole one.
    if (file.error() != QFileDevice::NoError) {
        return fail(JsonReadError{JsonReadFailure::unreadable, file.errorString()});
    }
    return parseJsonDocument(bytes);
}
