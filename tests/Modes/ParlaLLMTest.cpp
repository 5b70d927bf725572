// The alternative on-device runner over the stories model: construction, stop-sequence hold-back,
// chunking, the prompt limit, sampled replies and the context swap.

#include "Modes/ParlaLLM.h"

#include "support/SystemLogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// QStringLiteral only accepts a string literal, so the macro has to expand to a quoted path when
// this file is built.
const QString storiesModel = QStringLiteral(PARLAVINETTO_STORIES_MODEL);

// The budget becomes maxTokenCount, which the tests below lower to 64 to reach the limits quickly.
// The seed is fixed so that two runners built from these options draw the same tokens, which the
// sampled reply test depends on.
ParlaLLM::Options storiesOptions(std::int32_t budget = 256) {
    ParlaLLM::Options options;
    options.path = storiesModel;
    options.seed = 7;
    options.maxTokenCount = budget;
    options.threads = 1;
    return options;
}

// A failed construction is recorded without ending the test, because gtest's fatal assertions
// cannot be used in a function that returns a value. The caller gets null instead and has to check
// the pointer before using it.
std::unique_ptr<ParlaLLM> makeRunner(ParlaLLM::Options options = storiesOptions()) {
    auto created = ParlaLLM::create(std::move(options));
    EXPECT_TRUE(created);
    return created ? std::move(created).value() : nullptr;
}

// The stream is finished before reading, since the loop only ends when next() returns no piece. An
// empty string is still a piece and does not end the loop, so empty pieces show up in the result.
std::vector<QString> drain(PieceStream& stream) {
    stream.finish();
    std::vector<QString> pieces;
    while (auto piece = stream.next()) {
        pieces.push_back(*piece);
    }
    return pieces;
}

TEST(ParlaLLMTest, ConstructionFailsForAMissingModel) {
    ParlaLLM::Options options;
    options.path = QStringLiteral("/nonexistent/model.gguf");
    auto created = ParlaLLM::create(options);
    ASSERT_FALSE(created);
    // The error text includes the path as given, so a change to the wording in create() has to be
    // made here too.
    EXPECT_EQ(created.error(), "Failed to load model from path: /nonexistent/model.gguf");
}

TEST(ParlaLLMTest, TheTemplatesStopSequenceComesOnlyWithAnAssignment) {
    ParlaLLM::Options options = storiesOptions();
    options.promptTemplate = Template::instTags();
    auto runner = makeRunner(options);
    ASSERT_TRUE(runner);
    // A template passed in the options already wraps the text in preprocess(), but it leaves the
    // stop sequence unset. Only setTemplate() brings in the template's own stop sequence.
    EXPECT_FALSE(runner->stopSequence());
    EXPECT_EQ(runner->preprocess(QStringLiteral("abc")), "[INST] abc [/INST]");
    runner->setTemplate(Template::instTags());
    EXPECT_EQ(runner->stopSequence(), QStringLiteral("</s>"));
    // Assigning no template takes away both the wrapping and the stop sequence.
    runner->setTemplate(std::nullopt);
    EXPECT_FALSE(runner->stopSequence());
    EXPECT_EQ(runner->preprocess(QStringLiteral("abc")), "abc");
    EXPECT_EQ(runner->maxTokenCount(), 256);
    EXPECT_EQ(runner->totalTokenCount(), 512);
}

TEST(ParlaLLMTest, StopSequenceBytesAreHeldBack) {
    auto runner = makeRunner();
    ASSERT_TRUE(runner);
    // One row feeds its pieces in order. goOn holds the return value of emitText() for each piece,
    // false once the stop sequence is complete, and passedOn holds what reaches the stream.
    struct Case {
        std::optional<QString> stop;
        std::vector<QString> pieces;
        std::vector<bool> goOn;
        std::vector<QString> passedOn;
    };
    // Bytes that may begin the stop sequence wait until the next piece decides. With "</s>", the
    // piece "</" is withheld; "s>" completes the match and nothing is passed on, while "x" rules
    // it out and "</x" comes out as one piece. Text before a match is delivered and text after it
    // is dropped, so "a</s>b" yields "a". Empty pieces vanish while a stop sequence is set but
    // pass through without one.
    const std::vector<Case> cases = {
        {QStringLiteral("</s>"), {"</", "s>"}, {true, false}, {}},
        {QStringLiteral("</s>"), {"</", "x"}, {true, true}, {"</x"}},
        {QStringLiteral("</s>"), {"a</s>b"}, {false}, {"a"}},
        {QStringLiteral("</s>"), {"a<", "/s>"}, {true, false}, {"a"}},
        {QStringLiteral("</s>"), {"ab", "", "c"}, {true, true, true}, {"ab", "c"}},
        {QStringLiteral("</s>"), {"<x"}, {true}, {"<x"}},
        {QStringLiteral("abcd"), {"ab", "cd"}, {true, false}, {}},
        {std::nullopt, {"a", "", "</s>"}, {true, true, true}, {"a", "", "</s>"}},
    };
    for (const Case& testCase : cases) {
        ParlaLLM::Settings settings;
        settings.stopSequence = testCase.stop;
        runner->applySettings(settings);
        // The rows share one runner, so the stop sequence of the row before could still be in
        // force; assigning no template clears it.
        if (!testCase.stop) {
            runner->setTemplate(std::nullopt);
        }
        PieceStream stream;
        std::vector<bool> goOn;
        for (const QString& piece : testCase.pieces) {
            goOn.push_back(runner->emitText(piece, stream));
        }
        EXPECT_EQ(goOn, testCase.goOn) << testCase.pieces.front().toStdString();
        EXPECT_EQ(drain(stream), testCase.passedOn) << testCase.pieces.front().toStdString();
    }
}

TEST(ParlaLLMTest, ChunksStayBelowTheLimitAndOverlap) {
    ParlaLLM::Options options = storiesOptions(64);
    options.nKeep = 4;
    options.promptTemplate = Template::instTags();
    auto runner = makeRunner(options);
    ASSERT_TRUE(runner);
    // Blank input gives no chunk at all, not one with an empty text between the tags.
    EXPECT_TRUE(runner->chunkInput(QStringLiteral(" \n\t ")).empty());

    QStringList words;
    for (int index = 0; index < 60; ++index) {
        words.append(index % 2 ? QStringLiteral("dog") : QStringLiteral("cat"));
    }
    // The words are joined by two spaces and a line break so that the check below can tell that
    // chunking does not carry line breaks over.
    const std::vector<QString> chunks = runner->chunkInput(words.join(QStringLiteral("  \n")));
    ASSERT_GT(chunks.size(), 1u);
    for (const QString& chunk : chunks) {
        // The count covers the finished chunk, template tags included. With a budget of 64 it has
        // to stay under 48, three quarters of the budget.
        EXPECT_LT(runner->tokensForText(chunk).size(), 48u);
        EXPECT_TRUE(chunk.startsWith(QStringLiteral("[INST] "))) << chunk.toStdString();
        EXPECT_FALSE(chunk.contains(u'\n'));
    }

    // A single word is not split, however long. It does not fit beside the text gathered so far,
    // which is still empty, so that text is closed first. The word then follows a separating
    // space, hence two spaces after the opening tag.
    const QString longWord = QStringLiteral("x").repeated(200);
    const std::vector<QString> long_ = runner->chunkInput(longWord);
    ASSERT_EQ(long_.size(), 2u);
    EXPECT_EQ(long_[0], "[INST]  [/INST]") << "the empty text is closed as a chunk first";
    EXPECT_EQ(long_[1], "[INST]  " + longWord + " [/INST]");
}

TEST(ParlaLLMTest, APromptOfTheWholeBudgetIsRejected) {
    auto runner = makeRunner(storiesOptions(64));
    ASSERT_TRUE(runner);
    QString prompt;
    while (runner->tokensForText(prompt).size() < 64) {
        prompt += QStringLiteral(" cat");
    }
    // The loop could step over 64 if one more word added several tokens, so the exact length is
    // confirmed before the limit is tried.
    ASSERT_EQ(runner->tokensForText(prompt).size(), 64u);
    SystemLogCapture log;
    runner->resetState();
    // The limit is exclusive: 64 tokens against a budget of 64 are already refused, which leaves
    // room for at least one generated token.
    EXPECT_FALSE(runner->loadPrompt(prompt));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Initial prompt must not exceed 64. Current prompt is 64 long.")));
    EXPECT_FALSE(runner->loadPrompt(QString()));
}

TEST(ParlaLLMTest, RepliesAreSampledUntilTheStopSequence) {
    ParlaLLM::Options options = storiesOptions();
    options.stopSequence = QStringLiteral(".");
    auto runner = makeRunner(options);
    ASSERT_TRUE(runner);
    std::vector<QString> pieces;
    std::vector<QString> answers;
    std::optional<QString> finished;
    // The first callback gets the whole answer so far together with the newest piece, the second
    // the final answer. The reply is complete when the call returns, so the results can be read
    // right after it.
    runner->generateReply(
        QStringLiteral("Once upon a time"),
        [&](const QString& answer, const QString& piece) {
            answers.push_back(answer);
            pieces.push_back(piece);
        },
        [&](const QString& answer) { finished = answer; });
    ASSERT_TRUE(finished);
    ASSERT_FALSE(pieces.empty());
    QString joined;
    for (size_t index = 0; index < pieces.size(); ++index) {
        joined += pieces[index];
        EXPECT_EQ(answers[index], joined);
    }
    EXPECT_EQ(*finished, joined);
    EXPECT_FALSE(finished->contains(u'.')) << finished->toStdString();

    // A new runner starts again from the seed. The piece callback is left empty, which
    // generateReply() has to accept.
    auto again = makeRunner(options);
    std::optional<QString> repeated;
    again->generateReply(QStringLiteral("Once upon a time"), {},
                         [&](const QString& answer) { repeated = answer; });
    EXPECT_EQ(repeated, finished) << "the same seed draws the same tokens";

    std::optional<QString> empty;
    bool anyPiece = false;
    runner->generateReply(
        QStringLiteral("  "), [&](const QString&, const QString&) { anyPiece = true; },
        [&](const QString& answer) { empty = answer; });
    // The optional must hold an empty string, so this also fails if the final callback never ran.
    // Blank input therefore still ends with an answer, just without pieces.
    EXPECT_EQ(empty, QString());
    EXPECT_FALSE(anyPiece);
}

TEST(ParlaLLMTest, AFullContextSwapsItsWindow) {
    auto runner = makeRunner(storiesOptions(64));
    ASSERT_TRUE(runner);
    SystemLogCapture log;
    // Of 64 past tokens the first 24 are kept, which leaves 64 - 24 = 40. Half of those, 20, are
    // discarded, so generation goes on with 44 tokens in the window.
    const QString swapLine = QStringLiteral(
        "context full, swapping: past = 64, nLeft = 40, maxTokens = 64, nKeep = 24, nDiscard = 20\n");
    runner->resetState();
    auto stream = runner->generationStream(QStringLiteral("Once upon a time"));
    // Reading on past the context size: generation goes on from the slid window. The producer
    // runs ahead of the reader, so the swap is checked once the reader has had its pieces.
    int pieces = 0;
    while (pieces < 65 && stream->next()) {
        ++pieces;
    }
    // Cancelling tells the producer to stop, and the loop after it reads off the pieces that were
    // already queued.
    stream->cancel();
    while (stream->next()) {
    }
    EXPECT_TRUE(log.contains(swapLine)) << log.messages().join(u'\n').toStdString();
    EXPECT_GT(pieces, 60);
    // Locals are destroyed in reverse order, which would take the stream and the log capture
    // before the runner. Resetting it here makes the runner go first, while both still exist.
    runner.reset();
}

} // namespace
