/*
 * Lays an ordered JSON value out as indented text by walking it recursively. Objects and arrays
 * are formatted here, strings pass through one escaping helper, and numbers, booleans and null are
 * left to the library's own dump. Each step appends to the same string.
 */
#include "History/MetadataJsonFormat.h"

#include <string>

namespace {

void appendString(std::string& out, const std::string& text) {
    // The library adds the quotes and its escapes first and leaves "/" alone, so each one takes a
    // single backslash below: a/b becomes "a\/b". Text that is not valid UTF-8 makes dump throw.
    const std::string escaped = nlohmann::ordered_json(text).dump(-1, ' ', false);
    for (const char c : escaped) {
        if (c == '/') {
            out += '\\';
        }
        out += c;
    }
}

void append(std::string& out, const nlohmann::ordered_json& value, int depth) {
    // At depth 1 the members get 4 spaces and the closing bracket 2; the opening bracket follows
    // whatever the caller has written.
    const std::string indent(size_t(depth + 1) * 2, ' ');
    const std::string closingIndent(size_t(depth) * 2, ' ');
    if (value.is_object()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            out += indent;
            appendString(out, key);
            out += " : ";
            append(out, member, depth + 1);
        }
        out += '\n' + closingIndent + '}';
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto& element : value) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            out += indent;
            append(out, element, depth + 1);
        }
        out += '\n' + closingIndent + ']';
    } else if (value.is_string()) {
        appendString(out, value.get<std::string>());
    } else {
        out += value.dump();
    }
}

} // namespace

QByteArray formatMetadataJson(const nlohmann::ordered_json& value) {
    std::string out;
    append(out, value, 0);
    return QByteArray::fromStdString(out);
}
