/*
 * Turns a chat request into JSON: ChatBody builds an insertion-ordered tree from its messages, and
 * encoded prints it as bytes.
 */
#include "Modes/ChatBody.h"

nlohmann::ordered_json ChatMessage::toJson() const {
    nlohmann::ordered_json json;
    json["role"] = role.toStdString();
    json["content"] = content.toStdString();
    if (name) {
        json["name"] = name->toStdString();
    }
    return json;
}

nlohmann::ordered_json ChatBody::toJson() const {
    nlohmann::ordered_json json;
    json["model"] = model.toStdString();
    // Set explicitly so that an empty message list is written as [] and not null.
    json["messages"] = nlohmann::ordered_json::array();
    for (const ChatMessage& message : messages) {
        json["messages"].push_back(message.toJson());
    }
    json["stream"] = stream;
    if (system) {
        json["system"] = system->toStdString();
    }
    if (max_tokens) {
        json["max_tokens"] = *max_tokens;
    }
    return json;
}

QByteArray ChatBody::encoded() const {
    // Indent -1 gives one line; invalid UTF-8 is replaced by U+FFFD instead of making dump throw.
    return QByteArray::fromStdString(toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
