// The streamed reply reader on its own: lines cut across chunks and the bound on how long an
// unfinished line (or a JSON body) may grow.

#include "Modes/ChatStreamReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

QByteArray openAILine(const std::string& content) {
    const nlohmann::json line = {{"choices", {{{"delta", {{"content", content}}}}}}};
    return "data: " + QByteArray::fromStdString(line.dump()) + "\n";
}

// The content that makes openAILine exactly `bytes` long, its line feed not counted.
std::string contentForLineOf(qsizetype bytes) {
    const qsizetype frame = openAILine("").size() - 1;
    return std::string(size_t(bytes - frame), 'x');
}

QString feedAll(ChatStreamReader& reader, const std::vector<QByteArray>& chunks) {
    QString answer;
    for (const QByteArray& chunk : chunks) {
        answer += reader.feed(chunk);
    }
    return answer;
}

std::vector<QByteArray> inPieces(const QByteArray& bytes, qsizetype piece) {
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        pieces.push_back(bytes.mid(at, piece));
    }
    return pieces;
}

TEST(ChatStreamReader, ALineAtTheBoundIsReadWhole) {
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
    const Case cases[] = {
        {"an unfinished line growing chunk by chunk", inPieces(before + overLong.chopped(1), 4096)},
        {"a line and its end in one chunk", {before, overLong}},
        {"a line end in the chunk after it", {before + overLong.chopped(1), "\n"}},
        {"an endless line with no line end at all", inPieces(before + QByteArray(3 << 20, 'y'), 65536)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatStreamReader reader(ChatStreamReader::Style::openAI);
        EXPECT_EQ(feedAll(reader, c.chunks), QStringLiteral("kept "));
        ASSERT_TRUE(reader.errorMessage());
        EXPECT_EQ(*reader.errorMessage(), QStringLiteral("the reply holds a line longer than 1048576 bytes"));
        EXPECT_EQ(reader.feed(openAILine("after")), QString()) << "nothing is read after the error";
        EXPECT_EQ(reader.finish(), QString());
    }
}

TEST(ChatStreamReader, AnOverLongJsonBodyFailsTheReply) {
    ChatStreamReader reader(ChatStreamReader::Style::openAI);
    const QByteArray body =
        "{\"error\":{\"message\":\"" + QByteArray(ChatStreamReader::maximumLineBytes, 'z') + "\"}}";
    EXPECT_EQ(feedAll(reader, inPieces("  \n" + body, 8192)), QString());
    EXPECT_TRUE(reader.isJsonBody());
    ASSERT_TRUE(reader.errorMessage());
    EXPECT_EQ(*reader.errorMessage(), QStringLiteral("the reply holds a line longer than 1048576 bytes"));
}

} // namespace
