// The streamed reply reader on its own: lines cut across chunks, the bound on how long an
// unfinished line (or a JSON body) may grow, and replies that are one JSON object.

#include "Modes/ChatStreamReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// One data line in the OpenAI form, with a single line feed at its end. The depth of the braces
// matters: it makes nlohmann build an array of one object for the choices.
QByteArray openAILine(const std::string& content) {
    const nlohmann::json line = {{"choices", {{{"delta", {{"content", content}}}}}}};
    return "data: " + QByteArray::fromStdString(line.dump()) + "\n";
}

// The content that makes openAILine exactly `bytes` long, its line feed not counted.
std::string contentForLineOf(qsizetype bytes) {
    // The line with empty content is 44 bytes without its line feed, so for 1048576 bytes the
    // content is 1048532 letters. The letter x needs no JSON escape; a character that did would
    // make the line longer than asked.
    const qsizetype frame = openAILine("").size() - 1;
    return std::string(size_t(bytes - frame), 'x');
}

// Joins what the feeds return and leaves finish() to the caller, so a test can tell text read on
// the way from text that comes at the end.
QString feedAll(ChatStreamReader& reader, const std::vector<QByteArray>& chunks) {
    QString answer;
    for (const QByteArray& chunk : chunks) {
        answer += reader.feed(chunk);
    }
    return answer;
}

// The last piece holds what is left over. The piece size has to be above 0, or the loop would not
// advance.
std::vector<QByteArray> inPieces(const QByteArray& bytes, qsizetype piece) {
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        pieces.push_back(bytes.mid(at, piece));
    }
    return pieces;
}

TEST(ChatStreamReader, ALineAtTheBoundIsReadWhole) {
    // The bound itself is still allowed. 1048576 bytes are 256 pieces of 4096, so the line feed
    // arrives alone in piece 257, when the reader already holds the longest line it takes.
    const std::string content = contentForLineOf(ChatStreamReader::maximumLineBytes);
    ChatStreamReader reader(ChatStreamReader::Style::openAI);
    EXPECT_EQ(feedAll(reader, inPieces(openAILine(content), 4096)), QString::fromStdString(content));
    EXPECT_FALSE(reader.errorMessage());
}

TEST(ChatStreamReader, AnOverLongLineFailsTheReply) {
    const QByteArray overLong = openAILine(contentForLineOf(ChatStreamReader::maximumLineBytes + 1));
    const QByteArray before = openAILine("kept ");
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
    };
    // Dropping the last byte takes off the line feed. The rows cross the bound at different
    // moments: with the line still open, with its end in the same chunk, and with the end one
    // chunk later. The last row never brings an end, so the reader must fail without waiting for
    // one.
    const Case cases[] = {
        {"an unfinished line growing chunk by chunk", inPieces(before + overLong.chopped(1), 4096)},
        {"a line and its end in one chunk", {before, overLong}},
        {"a line end in the chunk after it", {before + overLong.chopped(1), "\n"}},
        {"an endless line with no line end at all", inPieces(before + QByteArray(3 << 20, 'y'), 65536)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatStreamReader reader(ChatStreamReader::Style::openAI);
        // The text of the line before the long one stays read; the error ends what comes after it.
        EXPECT_EQ(feedAll(reader, c.chunks), QStringLiteral("kept "));
        ASSERT_TRUE(reader.errorMessage());
        EXPECT_EQ(*reader.errorMessage(), QStringLiteral("the reply holds a line longer than 1048576 bytes"));
        EXPECT_EQ(reader.feed(openAILine("after")), QString()) << "nothing is read after the error";
        EXPECT_EQ(reader.finish(), QString());
    }
}

TEST(ChatStreamReader, AnOverLongJsonBodyFailsTheReply) {
    ChatStreamReader reader(ChatStreamReader::Style::openAI);
    // The bound holds for a JSON body as a whole. The blanks and the line feed fed ahead of it do
    // not keep the reader from recognising the body.
    const QByteArray body =
        "{\"error\":{\"message\":\"" + QByteArray(ChatStreamReader::maximumLineBytes, 'z') + "\"}}";
    EXPECT_EQ(feedAll(reader, inPieces("  \n" + body, 8192)), QString());
    EXPECT_TRUE(reader.isJsonBody());
    ASSERT_TRUE(reader.errorMessage());
    EXPECT_EQ(*reader.errorMessage(), QStringLiteral("the reply holds a line longer than 1048576 bytes"));
}

// A server that does not stream answers with one JSON object: the whole answer, or an error.
TEST(ChatStreamReader, AReplyThatIsOneJsonObjectIsTheAnswerOrAnError) {
    using Style = ChatStreamReader::Style;
    // The error has three states: none, a text, and present but empty, which stands for a body
    // that could not be parsed.
    struct Case {
        const char* name;
        Style style;
        QByteArray body;
        QString answer;
        std::optional<QString> error;
    };
    // An error outranks choices in the same object. In the Anthropic style the text blocks are
    // joined and the tool block is passed over.
    const Case cases[] = {
        {"a complete answer", Style::openAI,
         R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",)"
         R"("content":"Dear reader, hello."},"finish_reason":"stop"}]})",
         QStringLiteral("Dear reader, hello."), std::nullopt},
        {"a complete answer, printed over lines", Style::openAI,
         "{\n  \"choices\": [\n    {\n      \"message\": {\n        \"content\": \"Hi \\u00e9\"\n      }\n   "
         " }\n  ]\n}",
         QStringLiteral("Hi é"), std::nullopt},
        {"empty choices: no answer, no error", Style::openAI, R"({"choices":[]})", QString(), std::nullopt},
        {"a message without content", Style::openAI, R"({"choices":[{"message":{"role":"assistant"}}]})",
         QString(), std::nullopt},
        {"a complete Anthropic-style answer", Style::anthropic,
         R"({"type":"message","content":[{"type":"text","text":"Dear "},{"type":"tool_use","id":"t"},)"
         R"({"type":"text","text":"Ana"}]})",
         QStringLiteral("Dear Ana"), std::nullopt},
        {"an error object", Style::openAI, R"({"error":{"message":"Incorrect API key","type":"auth"}})",
         QString(), QStringLiteral("Incorrect API key")},
        {"an error object beside choices", Style::openAI,
         R"({"choices":[{"message":{"content":"no"}}],"error":{"message":"Overloaded"}})", QString(),
         QStringLiteral("Overloaded")},
        {"an error that is only a text", Style::anthropic, R"({"error":"broken"})", QString(),
         QStringLiteral("broken")},
        {"a body that is no JSON", Style::openAI, R"({"choices":[)", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatStreamReader reader(c.style);
        // The object can be parsed only once its last byte is in, so the feeds give nothing and
        // finish() gives the answer.
        EXPECT_EQ(feedAll(reader, inPieces(c.body, 7)), QString()) << "nothing before the whole body";
        EXPECT_TRUE(reader.isJsonBody());
        EXPECT_EQ(reader.finish(), c.answer);
        EXPECT_EQ(reader.errorMessage(), c.error);
    }
}

} // namespace
