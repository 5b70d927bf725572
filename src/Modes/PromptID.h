#pragma once

// The five kinds of built-in prompt. Made from text only by an exact, case-sensitive match of the
// raw text; in JSON a value is its raw text.

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

enum class PromptID { message, document, email, note, custom };

QString rawValue(PromptID id);
std::optional<PromptID> promptIDFromRawValue(const QString& text);

template <> struct std::hash<PromptID> {
    std::size_t operator()(PromptID id) const noexcept { return qHash(rawValue(id)); }
};
