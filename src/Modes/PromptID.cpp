/*
 * Both directions of the conversion search one table, so a new kind needs a row there and a larger
 * array size. The texts are also what the hash of a PromptID is computed from.
 */
#include "Modes/PromptID.h"

#include <array>
#include <utility>

namespace {
const std::array<std::pair<PromptID, const char*>, 5> rawValues{{{PromptID::message, "message"},
                                                                 {PromptID::document, "document"},
                                                                 {PromptID::email, "email"},
                                                                 {PromptID::note, "note"},
                                                                 {PromptID::custom, "custom"}}};
} // namespace

QString rawValue(PromptID id) {
    for (const auto& [value, text] : rawValues) {
        if (value == id) {
            return QString::fromLatin1(text);
        }
    }
    // Reached only for a value that has no row; the caller gets a null string.
    return {};
}

std::optional<PromptID> promptIDFromRawValue(const QString& text) {
    for (const auto& [value, raw] : rawValues) {
        if (text == QLatin1String(raw)) {
            return value;
        }
    }
    return std::nullopt;
}
