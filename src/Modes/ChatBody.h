#pragma once

// The request body of a streamed chat completion, in the field order the services expect.
// `system` and `max_tokens` are written only when set; a message's `name` only when set.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

struct ChatMessage {
    QString role; // "system", "user" or "assistant"
    QString content;
    std::optional<QString> name;

    nlohmann::ordered_json toJson() const;
    bool operator==(const ChatMessage&) const = default;
};

struct ChatBody {
    QString model;
    std::vector<ChatMessage> messages;
    bool stream = true;
    std::optional<QString> system;
    std::optional<int> max_tokens;

    nlohmann::ordered_json toJson() const;
    // The compact JSON encoding sent on the wire.
    QByteArray encoded() const;
};

// One streamed chunk of the OpenAI style, as the services describe it. The stream reader walks
// the JSON tree directly instead of decoding into these.
struct ChatStreamContent {
    QString content;
};

struct ChatStreamChoice {
    ChatStreamContent delta;
};

struct ChatStreamCompletionResponse {
    QString id;
    std::vector<ChatStreamChoice> choices;
};
