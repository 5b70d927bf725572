// The local language-model state: loading a catalogue model's file, one completion with its
// end rules, the cleaned answers and the failures.

#include "Modes/LlamaState.h"

#include "Core/AppFolders.h"
#include "support/SystemLogCapture.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// One thread: the tiny model gains nothing from more, and a busy machine makes them slow.
LlamaContext::Parameters fewThreads(std::uint32_t contextLength = 2048) {
    // The default of 2048 holds a short prompt and the full 1000-token budget, so the budget ends
    // a completion. With 256 the context fills up first.
    LlamaContext::Parameters parameters;
    parameters.contextLength = contextLength;
    parameters.threads = 1;
    return parameters;
}

Model installedModel(const QString& id, const QByteArray& content) {
    Model model(id, id, ModelType::language, 5, 5, QString());
    QFile file(model.localURL());
    // The file goes where loadModel() will look for this model. Truncating drops what an earlier
    // test left under the same id, which could otherwise remain behind shorter content.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    // The file object is destroyed on return, which closes and flushes it before the caller can
    // load the model.
    return model;
}

QByteArray storiesBytes() {
    // Tests write their own copy of these bytes, so shortening a model or changing its file time
    // leaves the source file untouched.
    QFile file(QStringLiteral(PARLAVINETTO_STORIES_MODEL));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

struct Generation {
    // Each entry pairs the cleaned answer so far with the raw piece that was just added to it.
    std::vector<std::pair<QString, QString>> updates;
    // A list rather than one string, so that a completion reported twice, or not at all, is
    // noticed.
    std::vector<QString> completions;
};

Generation complete(LlamaState& state, const QString& prompt, bool expectRun = true) {
    Generation run;
    // Both callbacks write to the local run by reference, so they must have made their last call
    // when complete() returns. With expectRun false the call must be refused.
    const bool ran = state.complete(
        prompt, [&](const QString& answer, const QString& piece) { run.updates.emplace_back(answer, piece); },
        [&](const QString& answer) { run.completions.push_back(answer); });
    EXPECT_EQ(ran, expectRun);
    return run;
}

TEST(LlamaStateTest, CleanResult) {
    // White space is trimmed first, then the quotation marks at each end, of either kind and more
    // than one deep. There is no second trim: the spaces inside the quotes of " word " stay. Marks
    // within the text, as in it's, are kept.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("  \"word\"  "), QStringLiteral("word")},
        {QStringLiteral("'word'"), QStringLiteral("word")},
        {QStringLiteral("\" word \""), QStringLiteral(" word ")},
        {QStringLiteral("\n\t\"'Hello,' she said\"\n"), QStringLiteral("Hello,' she said")},
        {QStringLiteral("it's"), QStringLiteral("it's")},
        {QStringLiteral("\"\""), QString()},
        {QString(), QString()},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(LlamaState::cleanResult(input), expected) << input.toStdString();
    }
}

TEST(LlamaStateTest, CompletesAPromptWithTheStoriesModel) {
    LlamaState state;
    EXPECT_EQ(state.currentState(), ModelState::initializing);
    const Model model = installedModel(QStringLiteral("stories"), storiesBytes());
    ASSERT_TRUE(state.loadModel(model, fewThreads()));
    EXPECT_EQ(state.model()->id, model.id);

    SystemLogCapture log;
    const Generation run = complete(state, QStringLiteral("Once upon a time"));
    // The state stays at processing even though the completion is over; it does not go back by
    // itself.
    EXPECT_EQ(state.currentState(), ModelState::processing);
    ASSERT_EQ(run.completions.size(), 1u);
    const QString answer = run.completions.front();
    EXPECT_TRUE(answer.startsWith(QStringLiteral(", there was a little girl named Lily.")))
        << answer.toStdString();

    // Rebuilds the raw text to show that cleaning applies to the whole text so far, not to each
    // piece. After "Hi " the cleaned answer is "Hi", yet the space must return once "there"
    // follows.
    QString joined;
    for (const auto& [cleaned, piece] : run.updates) {
        joined += piece;
        EXPECT_EQ(cleaned, LlamaState::cleanResult(joined));
    }
    EXPECT_EQ(answer, LlamaState::cleanResult(joined));
    // A step counts as one update even if its piece is empty, so this number equals the tokens of
    // the budget.
    EXPECT_EQ(run.updates.size(), 1000u)
        << "the stories model never ends by itself: the budget of 1000 tokens ends it";

    bool timed = false;
    // The figures depend on the machine here, so only the shape of the line is checked.
    for (const QString& message : log.messages()) {
        timed = timed || (message.startsWith(QStringLiteral("Heat up time ")) &&
                          message.contains(QStringLiteral(", Tok/s: ")));
    }
    EXPECT_TRUE(timed);

    EXPECT_EQ(complete(state, QStringLiteral("Once upon a time")).completions, run.completions)
        << "the context was cleared: the same prompt gives the same answer";
}

TEST(LlamaStateTest, TheEleventhEmptyPieceEndsACompletion) {
    // Once the context is full every step is empty, as after the end-of-sequence token.
    LlamaState state;
    // A context of 256 is full long before 1000 tokens, which brings on the empty steps.
    ASSERT_TRUE(state.loadModel(installedModel(QStringLiteral("stories"), storiesBytes()), fewThreads(256)));
    const Generation run = complete(state, QStringLiteral("Once upon a time"));
    ASSERT_EQ(run.completions.size(), 1u);
    // Counts only the run at the very end: a piece with text sets it back to 0, so empty pieces in
    // the middle, such as held-back bytes, do not add up.
    int trailingEmpty = 0;
    for (const auto& update : run.updates) {
        trailingEmpty = update.second.isEmpty() ? trailingEmpty + 1 : 0;
    }
    // Ten empty pieces in a row are tolerated; the eleventh is still reported as an update and
    // then ends the completion.
    EXPECT_EQ(trailingEmpty, 11);
    // At most 256 tokens fit and 11 empty steps follow, 267 in all, well below the budget.
    EXPECT_LT(run.updates.size(), 300u);
    // Empty pieces change nothing, so the last update already carries the final answer.
    EXPECT_EQ(run.updates.back().first, run.completions.front());
}

TEST(LlamaStateTest, TheTimingLineDividesTheTokensGenerated) {
    // The clock reads 0 at the start, 1 s once the prompt is decoded and 3 s at the end.
    const struct {
        std::uint32_t contextLength;
        const char* endedBy;
    } cases[] = {{2048, "the budget"}, {256, "the full context"}};
    for (const auto& [contextLength, endedBy] : cases) {
        SCOPED_TRACE(endedBy);
        // Readings in nanoseconds: heating up takes 1 - 0 = 1 s and generating takes 3 - 1 = 2 s,
        // hence the division by 2.0 below. The list is declared before the state, whose clock
        // refers to it, and so outlives it.
        std::vector<qint64> readings = {0, 1'000'000'000, 3'000'000'000};
        // Each call hands out the next reading, and once they are used up the last one repeats, so
        // further calls cannot run off the end. The lambda is mutable because it keeps its own
        // index.
        LlamaState state(nullptr, [&readings, next = size_t(0)]() mutable {
            return readings[std::min(next++, readings.size() - 1)];
        });
        ASSERT_TRUE(state.loadModel(installedModel(QStringLiteral("stories"), storiesBytes()),
                                    fewThreads(contextLength)));
        SystemLogCapture log;
        const Generation run = complete(state, QStringLiteral("Once upon a time"));
        // Every step generates a token until the generation is over; the steps after it (the
        // trailing empty pieces) generate none.
        const auto trailingEmpty = std::find_if(run.updates.rbegin(), run.updates.rend(),
                                                [](const auto& update) { return !update.second.isEmpty(); }) -
                                   run.updates.rbegin();
        // With 1000 updates and no empty ones at the end, 1000 tokens in 2 s must be logged as
        // 500. When the context fills up, the empty steps must not raise the rate.
        const auto generated = qsizetype(run.updates.size()) - qsizetype(trailingEmpty);
        // Makes sure that a real generation took place, since a very short one would hardly tell
        // the two counts apart.
        ASSERT_GT(generated, 100);
        // The number is compared as text, so the expected value uses the shortest form that reads
        // back as the same double, as the log line must.
        EXPECT_TRUE(
            log.contains(QStringLiteral("Heat up time 1, Tok/s: ") +
                         QString::number(double(generated) / 2.0, 'g', QLocale::FloatingPointShortest)))
            << log.messages().join(u'\n').toStdString();
    }
}

TEST(LlamaStateTest, WithoutContextOrModelNothingRuns) {
    LlamaState state;
    SystemLogCapture log;
    // A refused call returns false and runs neither callback, so a caller that waits for the
    // completion callback must look at the return value.
    const Generation run = complete(state, QStringLiteral("x"), false);
    EXPECT_TRUE(run.updates.empty());
    EXPECT_TRUE(run.completions.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Llama context not initialized")));
    EXPECT_EQ(state.currentState(), ModelState::initializing);
}

TEST(LlamaStateTest, AFailedLoadKeepsTheEarlierContext) {
    LlamaState state;
    const Model good = installedModel(QStringLiteral("stories"), storiesBytes());
    // Only the first 100000 bytes are kept, so the file exists but cannot be loaded.
    const Model truncated = installedModel(QStringLiteral("truncated"), storiesBytes().left(100000));
    // Built directly rather than through installedModel(), so no file is written for it.
    const Model missing(QStringLiteral("never-downloaded"), QStringLiteral("x"), ModelType::language, 1, 1,
                        QString());

    EXPECT_FALSE(state.loadModel(missing, fewThreads()));
    // No earlier context exists at this point, so the failed load leaves nothing to run.
    EXPECT_FALSE(complete(state, QStringLiteral("x"), false).completions.size());

    // The order matters: the good model must be loaded before the truncated one for there to be a
    // context to keep.
    ASSERT_TRUE(state.loadModel(good, fewThreads()));
    const auto failed = state.loadModel(truncated, fewThreads());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), LlamaError::couldNotInitializeContext);
    // After a failed load model() and the running context differ, so model() alone does not tell
    // which model answers.
    EXPECT_EQ(state.model()->id, truncated.id) << "the model names what was asked for";
    const Generation run = complete(state, QStringLiteral("Once upon a time"));
    ASSERT_EQ(run.completions.size(), 1u);
    EXPECT_TRUE(run.completions.front().startsWith(QStringLiteral(", there was")))
        << "the earlier context runs";
}

TEST(LlamaStateTest, AnUnchangedFileWithTheSameParametersKeepsItsContext) {
    LlamaState state;
    const Model model = installedModel(QStringLiteral("stories"), storiesBytes());
    SystemLogCapture log;
    // Counts the contexts made so far by the line each one logs at its creation. This relies on
    // the capture being older than the first load and on fewThreads() asking for one thread.
    const auto loads = [&] { return log.messages().filter(QStringLiteral("Using 1 threads")).size(); };

    ASSERT_TRUE(state.loadModel(model, fewThreads()));
    ASSERT_TRUE(state.loadModel(model, fewThreads()));
    EXPECT_EQ(loads(), 1) << "the second load keeps the context";

    // Only the context length differs, 1024 instead of 2048, and that is enough to give up the
    // kept context.
    ASSERT_TRUE(state.loadModel(model, fewThreads(1024)));
    EXPECT_EQ(loads(), 2) << "other parameters make a new context";

    QFile file(model.localURL());
    // The file must be open for its time to be set, and ReadWrite leaves the content as it is.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A minute ahead, so that the new time differs from the old one even where file times are
    // coarse.
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // Again 1024, so the file time is the one thing that changed since the last load.
    ASSERT_TRUE(state.loadModel(model, fewThreads(1024)));
    EXPECT_EQ(loads(), 3) << "a file written since is loaded again";

    // The context made by the last reload must also work, not just be counted.
    const Generation run = complete(state, QStringLiteral("Once upon a time"));
    ASSERT_EQ(run.completions.size(), 1u);
    EXPECT_TRUE(run.completions.front().startsWith(QStringLiteral(", there was")));
}

TEST(LlamaStateTest, ALargerModelFollowsAnInstruction) {
    // The larger model is optional: without the variable the test is skipped, not failed.
    const QByteArray path = qgetenv("PARLAVINETTO_LLAMA_MODEL");
    if (path.isEmpty()) {
        GTEST_SKIP() << "PARLAVINETTO_LLAMA_MODEL names no larger model";
    }
    // Linked into the support folder rather than copied: such models are gigabytes.
    const Model model(QStringLiteral("larger"), QStringLiteral("larger"), ModelType::language, 5, 5,
                      QString());
    // QFile::link() does not replace an existing file, so a link left by an earlier run has to go
    // first.
    QFile::remove(model.localURL());
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(path), model.localURL()));
    LlamaState state;
    // Loaded with the default parameters, unlike the tests above, as one thread would be slow for
    // a model of this size.
    ASSERT_TRUE(state.loadModel(model));
    const Generation run =
        complete(state, QStringLiteral("[INST] Repeat exactly, without anything else: hello world [/INST]"));
    ASSERT_EQ(run.completions.size(), 1u);
    // The phrase may stand anywhere and in any case, since a model may add words or a capital
    // letter despite the instruction.
    EXPECT_TRUE(run.completions.front().contains(QStringLiteral("hello world"), Qt::CaseInsensitive))
        << run.completions.front().toStdString();
}

} // namespace
