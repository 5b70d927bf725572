#pragma once

// Reads the streamed reply of a chat completion: server-sent events whose "data:" lines carry
// JSON. Bytes are buffered until a line is complete, so a line (or a UTF-8 character) split
// between two network chunks is read whole. Each `feed` returns the answer text its complete
// lines added; only the new bytes of a chunk are searched for line ends. A line (or a JSON body)
// longer than `maximumLineBytes` is an error: nothing more is buffered or read.
//
// A reply body that is one JSON object is either the whole answer at once (what compatible
// servers send when they do not stream: `choices[0].message.content` in the OpenAI style, the
// "text" blocks of `content` in the Anthropic style) or a service error (an "error" member, what
// the services send with an HTTP error status). A service error also comes as a data line whose
// event is an error (sent in the middle of a stream). Either way the error's message is kept and
// no text counts as answer from then on; a JSON body that does not parse is an error without a
// message.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class ChatStreamReader {
public:
    enum class Style { openAI, anthropic };

    static constexpr qsizetype maximumLineBytes = 1024 * 1024;

    explicit ChatStreamReader(Style style) : style_(style) {}

    // The answer text added by the lines this chunk completed (empty when none).
    QString feed(const QByteArray& chunk);
    // The end of the reply: the answer text of a last line without its line feed, or of the
    // whole JSON body.
    QString finish();

    // The service's error message, once one was seen ("" when the error carried no message).
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // The reply was a single JSON object rather than an event stream.
    bool isJsonBody() const { return jsonBody_; }

private:
    QString readLines(const QByteArray& text);
    // Keeps `bytes` for later, or fails the reply when they make the unfinished line too long.
    void keepPending(QByteArrayView bytes);
    void failOverLongLine();
    QString deltaOf(const nlohmann::json& line);
    QString answerOf(const nlohmann::json& body) const;
    void takeError(const nlohmann::json& value);

    Style style_;
    QByteArray pending_;
    bool started_ = false;
    bool jsonBody_ = false;
    std::optional<QString> errorMessage_;
};
