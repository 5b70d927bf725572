// The local language-model context over the real tiny stories model: loading (and its failures),
// tokenising, greedy generation, the end rules, prompts longer than one batch and the log routing.

#include "Modes/LlamaContext.h"

#include "Modes/Utf8Bytes.h"
#include "support/GgufFiles.h"
#include "support/LogCapture.h"
#include "support/SystemLogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The path comes from the build as a macro holding a string literal, the form that QStringLiteral
// needs.
const QString storiesModel = QStringLiteral(PARLAVINETTO_STORIES_MODEL);
const QString onceUponATime = QStringLiteral("Once upon a time");
// Exact output of the model for onceUponATime. Tests compare it with startsWith, because
// generate() stops after a whole piece and its text may run past this length.
const QString knownContinuation =
    QStringLiteral(", there was a little girl named Lily. She loved to play outside in the park.");

// One thread is fixed here so that tests do not depend on the machine. A test that wants the
// context to choose for itself sets threads to 0 afterwards.
LlamaContext::Parameters smallContext(std::uint32_t contextLength = 512, std::uint32_t batchSize = 512) {
    LlamaContext::Parameters parameters;
    parameters.contextLength = contextLength;
    parameters.batchSize = batchSize;
    parameters.threads = 1;
    return parameters;
}

// A failed load is recorded without ending the test and gives null, so each caller must assert the
// pointer before using it.
std::shared_ptr<LlamaContext> load(LlamaContext::Parameters parameters = smallContext()) {
    auto created = LlamaContext::createContext(storiesModel, parameters);
    EXPECT_TRUE(created);
    return created ? std::move(created).value() : nullptr;
}

// Generates until the text holds `length` characters or `steps` steps were taken.
QString generate(LlamaContext& context, const QString& prompt, qsizetype length, int steps = 200) {
    // The context is not cleared here: a caller that generates twice on one context must call
    // clear() in between.
    context.completionInit(prompt);
    QString text;
    // The step limit is needed because completionLoop() may return empty text, for a held-back
    // piece or after the end, and then the length alone would never stop the loop.
    for (int step = 0; step < steps && text.size() < length; ++step) {
        text += context.completionLoop();
    }
    return text;
}

// The stories model's step reads about a megabyte of weights: more threads would only wait for
// each other, and on a busy machine for a processor.
TEST(LlamaContextTest, ATinyModelRunsOnOneThreadOfItsOwnChoice) {
    SystemLogCapture log;
    LlamaContext::Parameters parameters = smallContext();
    parameters.threads = 0;
    auto context = load(parameters);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->threadCount(), 1);
    EXPECT_TRUE(log.contains(SystemLogType::info, QStringLiteral("Using 1 threads")));
    EXPECT_TRUE(generate(*context, onceUponATime, knownContinuation.size()).startsWith(knownContinuation));
    EXPECT_EQ(context->threadCount(), 1) << "chosen again before the completion";
}

TEST(LlamaContextTest, GeneratesTheKnownContinuationGreedily) {
    SystemLogCapture log;
    // A context of 4096 has room for the prompt and the 1000 further tokens of its budget, so
    // neither limit is met while the known text is generated.
    auto context = load(smallContext(4096, 2048));
    ASSERT_TRUE(context);
    EXPECT_TRUE(log.contains(SystemLogType::info, QStringLiteral("Using 1 threads")))
        << "the thread count is information, not an error";
    EXPECT_TRUE(context->modelInfo().contains(QStringLiteral("llama"))) << context->modelInfo().toStdString();

    const QString text = generate(*context, onceUponATime, knownContinuation.size());
    EXPECT_TRUE(text.startsWith(knownContinuation)) << text.toStdString();
    // Passing true counts the extra token that the completion also puts before the text. Without
    // it both position checks below would be off by one.
    const std::int32_t promptTokens = std::int32_t(context->tokenize(onceUponATime, true).size());
    EXPECT_EQ(context->n_len(), 1000 + promptTokens);
    // The position stands at promptTokens after the prompt and moves by one with each decoded
    // token, so the difference must equal the decode count.
    EXPECT_EQ(context->n_cur() - promptTokens, context->n_decode());
    EXPECT_EQ(context->tokenCount(), 1) << "the batch of a step holds the one new token";

    context->clear();
    EXPECT_EQ(generate(*context, onceUponATime, knownContinuation.size()), text)
        << "after clear() a completion starts again at position 0";
}

TEST(LlamaContextTest, LogsOfTheLibraryReachOurLog) {
    // The capture must exist before load(), since the lines looked for are written while the model
    // is being loaded.
    LogCapture log;
    ASSERT_TRUE(load());
    bool routed = false;
    for (const QString& line : log.lines()) {
        routed = routed || line.startsWith(QStringLiteral("llama.cpp: "));
    }
    EXPECT_TRUE(routed);
}

TEST(LlamaContextTest, AnswerBudgetFollowsThePromptLength) {
    auto context = load();
    ASSERT_TRUE(context);
    // The two lengths lie on either side of the 1000 floor: 195 characters give a budget of 1000
    // plus the prompt's tokens, 3000 characters give 3000 plus the tokens.
    const QString shortPrompt = QStringLiteral("The cat sat. ").repeated(15); // 195 characters
    const QString longPrompt = QStringLiteral("a b ").repeated(750);          // 3000 characters
    for (const QString& prompt : {shortPrompt, longPrompt}) {
        const auto tokens = std::int32_t(context->tokenize(prompt, true).size());
        // A new capture for each prompt, so that the message logged for the first one cannot
        // satisfy the check for the second.
        SystemLogCapture log;
        context->completionInit(prompt);
        EXPECT_EQ(context->n_len(), std::max<std::int32_t>(1000, std::int32_t(prompt.size())) + tokens);
        EXPECT_TRUE(log.contains(
            QStringLiteral("error: n_kv_req > n_ctx, the required KV cache size is not big enough")))
            << "a context of 512 cannot hold the answer budget";
        // The same context serves both prompts, so the first must be gone before the second is
        // decoded.
        context->clear();
    }
    // The flag adds exactly one token, whatever the text; this is the token that the budget above
    // includes.
    EXPECT_EQ(context->tokenize(QStringLiteral("é"), false).size() + 1,
              context->tokenize(QStringLiteral("é"), true).size());
}

TEST(LlamaContextTest, APromptLongerThanTheBatchIsDecodedInSlices) {
    QString prompt;
    // Twelve sentences of 34 characters make 408 characters, which with the closing phrase still
    // fits a context of 512.
    for (int sentence = 0; sentence < 12; ++sentence) {
        prompt += QStringLiteral("Tom had a red ball and a big dog. ");
    }
    prompt += onceUponATime;
    auto whole = load(smallContext(512, 512));
    auto sliced = load(smallContext(512, 16));
    ASSERT_TRUE(whole && sliced);
    // Guards the premise: at least 101 tokens need seven or more batches of 16, but a single batch
    // of 512.
    ASSERT_GT(whole->tokenize(prompt, true).size(), 100u);
    const QString expected = generate(*whole, prompt, 40);
    // Two empty texts would also be equal, so the comparison below means something only if this
    // holds.
    EXPECT_FALSE(expected.isEmpty());
    // Greedy generation has no chance in it, so a token placed at a wrong position in a later
    // slice would show up as a different text or a different final position.
    EXPECT_EQ(generate(*sliced, prompt, 40), expected);
    EXPECT_EQ(sliced->n_cur(), whole->n_cur());
}

TEST(LlamaContextTest, GenerationEndsAtTheBudgetAndAtTheContextSize) {
    auto context = load(smallContext(64, 64));
    ASSERT_TRUE(context);
    context->completionInit(onceUponATime);
    const std::int32_t start = context->n_cur();
    // This must follow completionInit(), which sets n_len itself. From start, the steps at start,
    // start + 1 and start + 2 decode, and the next one finds the budget used up.
    context->setN_len(start + 3);
    int steps = 0;
    // The second condition keeps a position that fails to advance from hanging the test.
    while (context->n_cur() < context->n_len() && steps < 10) {
        context->completionLoop();
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(context->completionLoop(), QString());
    EXPECT_EQ(context->n_cur(), start + 3) << "at n_len a step neither decodes nor moves";

    context->clear();
    // Starting again restores the large budget, so the context of 64 is now the limit that is met
    // first.
    context->completionInit(onceUponATime);
    // 1100 steps are more than the budget's 1000 new tokens, so without the context limit the
    // position would pass 1000 and the check below would fail.
    for (int step = 0; step < 1100; ++step) {
        context->completionLoop();
    }
    EXPECT_LT(context->n_cur(), 1000) << "generation stops when the context is full, before n_len";
    const std::int32_t stopped = context->n_cur();
    EXPECT_EQ(context->completionLoop(), QString());
    EXPECT_EQ(context->n_cur(), stopped);
}

TEST(LlamaContextTest, BrokenModelFilesAreRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile source(storiesModel);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QByteArray broken = bytes;
    // Overwrites only the four magic bytes at the start; the rest of the file stays as the real
    // model has it.
    broken.replace(0, 4, "NOPE");
    // The first files are cut or altered copies of the real model or empty, the last three are
    // built from scratch. All must end in the same error and log line.
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"truncated.gguf", bytes.left(bytes.size() / 2)},
        {"header-only.gguf", bytes.left(64)},
        {"broken-magic.gguf", broken},
        {"empty.gguf", QByteArray()},
        // Each of these stops the process inside ggml's reader when it is given the file.
        {"dimension-of-0.gguf", GgufFiles::oneTensor(4, "general.alignment", 0)},
        {"key-without-a-name.gguf", GgufFiles::oneTensor(4, "")},
        {"alignment-a-float.gguf", GgufFiles::oneTensor(12)},
    };
    for (const auto& [name, content] : files) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out what is still buffered; otherwise the loader could meet a shorter
        // file than the case describes.
        file.close();
        SystemLogCapture log;
        auto created = LlamaContext::createContext(path, smallContext());
        // Asserted rather than expected, because error() has a meaning only on a failed result.
        ASSERT_FALSE(created) << name;
        EXPECT_EQ(created.error(), LlamaError::couldNotInitializeContext);
        EXPECT_TRUE(log.contains(QStringLiteral("Could not load model at ") + path)) << name;
    }
    EXPECT_FALSE(
        LlamaContext::createContext(folder.filePath(QStringLiteral("missing.gguf")), smallContext()));
}

TEST(LlamaContextTest, PiecesAreHeldBackUntilTheyAreWholeCharacters) {
    struct Case {
        // The two lists run in parallel: texts[i] is what may be released once pieces[i] has been
        // appended, and is empty while a character is incomplete.
        std::vector<QByteArray> pieces;
        std::vector<QString> texts;
    };
    const std::vector<Case> cases = {
        {{"a", "b"}, {"a", "b"}},
        {{"\xc3", "\xa9"}, {"", "é"}},               // a two-byte character over two tokens
        {{"\xe2", "\x82", "\xac!"}, {"", "", "€!"}}, // three bytes over three tokens
        {{"\xff", "a"},
         {"", "\xef\xbf\xbd"
              "a"}},       // a byte that never becomes text is replaced
        {{"x\0y"}, {"x"}}, // the text ends at a NUL
    };
    for (const Case& testCase : cases) {
        // Lives through all pieces of one case, because takeWholeCharacters() leaves the
        // unfinished bytes in it. For the euro sign, e2 and e2 82 release nothing, and the third
        // piece completes the character and brings the "!" with it.
        QByteArray held;
        for (size_t index = 0; index < testCase.pieces.size(); ++index) {
            held.append(testCase.pieces[index]);
            EXPECT_EQ(Utf8Bytes::takeWholeCharacters(held), QString::fromUtf8(testCase.texts[index].toUtf8()))
                << index;
        }
        EXPECT_TRUE(held.isEmpty());
    }
    // These two bytes would spell U+0000, which UTF-8 allows only as a single byte.
    EXPECT_FALSE(Utf8Bytes::isValid("\xc0\x80")) << "overlong";
    // These three bytes would spell U+D800, half of a UTF-16 pair and no character by itself.
    EXPECT_FALSE(Utf8Bytes::isValid("\xed\xa0\x80")) << "surrogate";
    // U+1F600, a well-formed character of four bytes.
    EXPECT_TRUE(Utf8Bytes::isValid("\xf0\x9f\x98\x80"));
}

TEST(LlamaContextTest, PiecesOfAWideCharacterComeFromByteTokens) {
    auto context = load();
    ASSERT_TRUE(context);
    const auto tokens = context->tokenize(QStringLiteral("€"), false);
    // The pieces are joined as bytes, since one token may carry only part of a character and could
    // not be turned into text alone.
    QByteArray bytes;
    for (const LlamaContext::Token token : tokens) {
        bytes += context->tokenToPiece(token);
    }
    // Only the end is compared, because the tokenizer may put a space in front of the text.
    EXPECT_TRUE(bytes.endsWith("\xe2\x82\xac")) << bytes.toHex().toStdString();
}

TEST(LlamaContextTest, BenchReportsATable) {
    auto context = load();
    ASSERT_TRUE(context);
    const QString table = context->bench(32, 8, 1, 2);
    // Empty parts are dropped so that a final line break does not count as a row. What remains is
    // the header, the separator and one row each for the 32 prompt tokens and the 8 generated
    // ones.
    const QStringList lines = table.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << table.toStdString();
    EXPECT_EQ(lines[0], "| model | size | params | backend | test | t/s |");
    EXPECT_TRUE(lines[2].contains(QStringLiteral("| pp 32 |")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("| tg 8 |")));
}

} // namespace
