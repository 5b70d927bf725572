/*
 * Drives the eager transcriber pass by pass with scripted engine results, so that the agreement
 * between passes can be checked without sound or a model. Each pass compares its words with those
 * of the previous result: the agreed words except the last two become confirmed, and those two
 * become the anchor from which the next pass starts. Further tests cover the options handed to the
 * engine, passes that fail or yield nothing, the answer that stops a decode early, and the way
 * progress reports reach the state. State carries over from pass to pass within one Fixture, so
 * the order of passes matters and each test builds a new one.
 */
#include "Speech/EagerAudioStreamTranscriber.h"
#include "Speech/ax/AxWordOps.h"
#include "support/LogCapture.h"
#include "support/ScriptedAudioProcessor.h"
#include "support/ScriptedAxTranscriber.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::pair<QString, float>>;

// The callback captures this, so a Fixture must stay where it was built; a copy would go on
// counting in the original. The counter is declared before the transcriber and therefore outlives
// it on destruction.
struct Fixture {
    std::shared_ptr<ScriptedAudioProcessor> audio = std::make_shared<ScriptedAudioProcessor>();
    std::shared_ptr<ScriptedAxTranscriber> engine = std::make_shared<ScriptedAxTranscriber>();
    int changes = 0;
    std::shared_ptr<EagerAudioStreamTranscriber> transcriber;

    explicit Fixture(AxDecodingOptions options = {}) {
        transcriber = std::make_shared<EagerAudioStreamTranscriber>(
            audio, engine, options, 2, 0.3f, 20, true,
            [this](const EagerAudioStreamTranscriber::State&, const EagerAudioStreamTranscriber::State&) {
                ++changes;
            });
    }

    // One pass over `seconds` of audio whose transcription yields `words`; the state changes it made.
    int pass(const Words& words, double seconds = 3.0) {
        // Each script call sets up one transcription: first its outcome, which is a result, an
        // empty optional or an error, then the progress reports sent during it.
        engine->script({std::optional<AxResult>(resultOfWords(words)), {}, {}});
        const int before = changes;
        // The samples are silence, because only their number matters here. At 16000 samples a
        // second the default 3.0 seconds make 48000 samples, which is where the 3.0 in the
        // expected log lines comes from.
        transcriber->runEagerPass(std::vector<float>(size_t(seconds * 16000), 0.0f));
        return changes - before;
    }
};

QStringList texts(const std::vector<AxWordTiming>& words) {
    QStringList list;
    for (const auto& word : words) {
        list.append(word.word);
    }
    return list;
}

// One sequence of passes and the state expected after the last of them. The expectations describe
// the accumulated state, except lastPassChanges, which counts the callbacks of the final pass
// alone.
struct AgreementCase {
    const char* name;
    std::vector<Words> passes;
    QString confirmedText;
    QStringList anchor;
    // Start time of the first anchor word, not of the last agreed one. It stays at 0 until two
    // words have agreed.
    float lastAgreedSeconds;
    // The first pass adds its result, and later ones add theirs only when they find a new anchor.
    // A pass that agrees on fewer than two words leaves the number as it was.
    size_t eagerResults;
    QString hypothesisText;
    // The callback runs for each write to the state, even if the value stays the same: a first
    // pass counts its confirmed text although that remains empty. A pass without a new anchor
    // makes 5 writes, one with a new anchor 9.
    int lastPassChanges;
    QString logLine; // empty: none looked for
};

class EagerWordAgreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(EagerWordAgreement, ConfirmsWhatTwoPassesAgreeOnAndAnchorsTheLastTwo) {
    const AgreementCase& c = GetParam();
    LogCapture log;
    Fixture f;
    int lastChanges = 0;
    for (const Words& words : c.passes) {
        lastChanges = f.pass(words);
    }
    const auto state = f.transcriber->state();
    EXPECT_EQ(state.confirmedText, c.confirmedText);
    // The confirmed text must always equal the joined confirmed words, whatever the passes agreed
    // on.
    EXPECT_EQ(state.confirmedText, AxWordOps::joinedWords(state.confirmedWords));
    EXPECT_EQ(texts(state.lastAgreedWords), c.anchor);
    EXPECT_FLOAT_EQ(state.lastAgreedSeconds, c.lastAgreedSeconds);
    EXPECT_EQ(state.eagerResults.size(), c.eagerResults);
    EXPECT_EQ(state.hypothesisText, c.hypothesisText);
    // The previous result is replaced even when nothing agreed. Otherwise one bad pass would be
    // compared with every later one and block agreement for good.
    ASSERT_TRUE(state.prevResult.has_value());
    EXPECT_EQ(*state.prevResult, resultOfWords(c.passes.back()))
        << "the latest pass is the one compared next";
    EXPECT_EQ(lastChanges, c.lastPassChanges);
    if (!c.logLine.isEmpty()) {
        EXPECT_TRUE(log.contains(c.logLine)) << log.lines().join(u'\n').toStdString();
    }
    // The log tells how the passes agree, never what was said.
    for (const Words& words : c.passes) {
        // Each pass needs at least one word that is not blank, since every line contains the empty
        // string and the check would then fail on any log output.
        const QString said = AxWordOps::joinedWords(AxWordOps::allWords(resultOfWords(words))).trimmed();
        for (const QString& line : log.lines()) {
            EXPECT_FALSE(line.contains(said)) << line.toStdString();
        }
    }
}

// Words start 0.4 seconds apart. When fiveWords is followed by sixWords, the first five agree: a,
// b and c are confirmed, d and e become the anchor at 1.2 seconds, and f joins them in the
// hypothesis.
const Words fiveWords{{" a", 0.0f}, {" b", 0.4f}, {" c", 0.8f}, {" d", 1.2f}, {" e", 1.6f}};
const Words sixWords{{" a", 0.0f}, {" b", 0.4f}, {" c", 0.8f}, {" d", 1.2f}, {" e", 1.6f}, {" f", 2.0f}};

// The last case goes one pass further. With the anchor at 1.2, the previous result still offers d,
// e and f, and the new one d, e, f and g. Three words agree, so d is added to the confirmed text,
// e and f become the anchor at 1.6, and the hypothesis reads e f g. The x at 0.8 lies before the
// anchor and is ignored.
INSTANTIATE_TEST_SUITE_P(
    Passes, EagerWordAgreement,
    ::testing::Values(
        // First pass: recorded, nothing confirmed. Changes: hypothesis words, previous result,
        // results, then the two texts.
        AgreementCase{"FirstPass",
                      {{{" Hello", 0.0f}, {" world", 0.5f}}},
                      "",
                      {},
                      0.0f,
                      1,
                      " Hello world",
                      5,
                      "[EagerMode] 0.0-3.0 seconds"},
        // Exactly two agreed words: both anchor, nothing confirmed, yet the append is a change.
        AgreementCase{
            "TwoWordsAgree",
            {{{" Hello", 0.0f}, {" world", 0.5f}}, {{" Hello", 0.0f}, {" world", 0.5f}, {" again", 1.0f}}},
            "",
            {" Hello", " world"},
            0.0f,
            2,
            " Hello world again",
            9,
            "[EagerMode] Found new last agreed word at 0.0 seconds"},
        AgreementCase{"OneWordAgrees",
                      {{{" Hello", 0.0f}, {" world", 0.5f}}, {{" Hello", 0.0f}, {" there", 0.5f}}},
                      "",
                      {},
                      0.0f,
                      1,
                      " there",
                      5,
                      "[EagerMode] Using same last agreed time 0.0"},
        AgreementCase{"NothingAgrees",
                      {{{" Hello", 0.0f}}, {{" Goodbye", 0.0f}}},
                      "",
                      {},
                      0.0f,
                      1,
                      " Goodbye",
                      5,
                      "[EagerMode] Found common prefix of 0 words"},
        AgreementCase{"FiveWordsAgree",
                      {fiveWords, sixWords},
                      " a b c",
                      {" d", " e"},
                      1.2f,
                      2,
                      " d e f",
                      9,
                      "[EagerMode] Current:  1.2 -> 3.0, 3 words confirmed"},
        // The newer pass's spelling is kept.
        AgreementCase{"CaseAndPunctuationAgree",
                      {{{" Hello,", 0.0f}, {" world", 0.5f}}, {{"hello", 0.0f}, {" World.", 0.5f}}},
                      "",
                      {"hello", " World."},
                      0.0f,
                      2,
                      "hello World.",
                      9,
                      ""},
        // After the anchor at 1.2 s the word at 0.8 s takes no part.
        AgreementCase{
            "WordsBeforeTheAnchorAreLeftOut",
            {fiveWords, sixWords, {{" x", 0.8f}, {" d", 1.2f}, {" e", 1.6f}, {" f", 2.0f}, {" g", 2.4f}}},
            " a b c d",
            {" e", " f"},
            1.6f,
            3,
            " e f g",
            9,
            "[EagerMode] Prev 3 words"}),
    [](const ::testing::TestParamInfo<AgreementCase>& param) { return std::string(param.param.name); });

// The base options are given distinctive values, so that any of the checked ones lost on the way
// to the engine would show up.
TEST(EagerPassOptions, AnchorTokensAndTimeLeadTheNextPassOtherOptionsPassThrough) {
    AxDecodingOptions base;
    base.language = QStringLiteral("en");
    base.translate = true;
    base.temperatureFallbackCount = 3;
    base.wordTimestamps = true;
    base.promptTokens = std::vector<int>{7, 8};
    base.suppressTokens = std::vector<int>{9};
    base.logProbThreshold = -2.0f;
    Fixture f(base);
    f.pass(fiveWords);
    f.pass(sixWords);
    // The second pass finds the anchor only after its own transcription has been requested. A
    // third pass is needed to see the anchor in the options, which is why the checks look at index
    // 2.
    f.pass(sixWords);
    const auto options = f.engine->options();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].clipTimestamps, std::vector<float>{0.0f});
    EXPECT_EQ(options[0].prefixTokens, std::vector<int>{}) << "present and empty without an anchor";
    EXPECT_EQ(options[2].clipTimestamps, std::vector<float>{1.2f});
    // These are the tokens of d and e, the words at index 3 and 4 of the scripted result.
    EXPECT_EQ(options[2].prefixTokens, (std::vector<int>{103, 104}))
        << "the anchor words' tokens, first first";
    AxDecodingOptions rest = options[2];
    rest.clipTimestamps = base.clipTimestamps;
    rest.prefixTokens = base.prefixTokens;
    EXPECT_EQ(rest.language, base.language);
    EXPECT_TRUE(rest.translate);
    EXPECT_EQ(rest.temperatureFallbackCount, 3);
    EXPECT_TRUE(rest.wordTimestamps);
    EXPECT_EQ(rest.promptTokens, base.promptTokens);
    EXPECT_EQ(rest.suppressTokens, base.suppressTokens);
    EXPECT_EQ(rest.logProbThreshold, base.logProbThreshold);
}

TEST(EagerPassFailures, AFailedOrEmptyTranscriptionKeepsTheAgreementAndRebuildsTheTexts) {
    LogCapture log;
    Fixture f;
    f.pass(fiveWords);
    f.pass(sixWords);
    const auto agreed = f.transcriber->state();

    // An error adds no result and leaves the confirmed and hypothesis texts as they were. The pass
    // still returns a merged result: a b c from the confirmed words, then d e f from the latest
    // stored result.
    f.engine->script({AxError{QStringLiteral("decoder broke")}, {}, {}});
    const AxResult merged = *f.transcriber->runEagerPass(std::vector<float>(16000, 0.0f));
    EXPECT_TRUE(log.contains(QStringLiteral("[EagerMode] Error: decoder broke")));
    auto state = f.transcriber->state();
    EXPECT_EQ(state.eagerResults.size(), agreed.eagerResults.size());
    EXPECT_EQ(state.confirmedText, " a b c");
    EXPECT_EQ(state.hypothesisText, agreed.hypothesisText);
    EXPECT_EQ(merged.text, " a b c d e f") << "confirmed words, then the latest result's later words";

    // An empty optional is a transcription that ended without a result, not an error. It is stored
    // as an empty entry, so the count rises by one, but the previous result and the anchor stay
    // and the next pass still has something to compare with.
    f.engine->script({std::optional<AxResult>(), {}, {}});
    f.transcriber->runEagerPass(std::vector<float>(16000, 0.0f));
    state = f.transcriber->state();
    ASSERT_EQ(state.eagerResults.size(), agreed.eagerResults.size() + 1);
    EXPECT_FALSE(state.eagerResults.back().has_value());
    EXPECT_EQ(state.prevResult, agreed.prevResult);
    EXPECT_EQ(state.lastAgreedWords, agreed.lastAgreedWords);
}

struct EarlyStopCase {
    const char* name;
    std::vector<int> tokens;
    std::optional<float> avgLogprob;
    std::optional<float> compressionThreshold; // none: the default
    // Empty lets the decode go on and false stops it; true is not expected in any case here.
    std::optional<bool> answer;
};

// The same token throughout compresses extremely well, so its ratio is far above the default
// threshold.
std::vector<int> repeated(size_t count) {
    return std::vector<int>(count, 50257);
}

// A fixed starting value yields the same sequence on every run. The multiplication wraps around,
// which is well defined for unsigned numbers, and the shift leaves 31 bits, so each token fits
// into an int without becoming negative.
std::vector<int> varied(size_t count) {
    std::vector<int> tokens;
    uint32_t value = 12345;
    for (size_t i = 0; i < count; ++i) {
        value = value * 1103515245u + 12345u;
        tokens.push_back(int(value >> 1));
    }
    return tokens;
}

// 21 tokens of a phrase said over and over, `length` tokens to a round: the window's 20 tokens
// repeat the phrase, and the shorter the phrase, the better they compress.
std::vector<int> loop(size_t length) {
    // The length must lie between 1 and 12, the size of the phrase, because the index is taken
    // modulo the length.
    const std::vector<int> phrase = {286, 1062, 281, 352, 11, 291, 2464, 13, 400, 1025, 3511, 2067};
    std::vector<int> tokens;
    for (size_t i = 0; i < 21; ++i) {
        tokens.push_back(phrase[i % length]);
    }
    return tokens;
}

class EagerEarlyStop : public ::testing::TestWithParam<EarlyStopCase> {};

TEST_P(EagerEarlyStop, StopsARepeatingOrImprobableDecode) {
    const EarlyStopCase& c = GetParam();
    AxDecodingOptions options; // thresholds 2.4 and -1.0
    if (c.compressionThreshold) {
        options.compressionRatioThreshold = *c.compressionThreshold;
    }
    Fixture f(options);
    AxProgress report;
    report.tokens = c.tokens;
    report.avgLogprob = c.avgLogprob;
    EXPECT_EQ(f.transcriber->earlyStopAnswer(report), c.answer);
}

// Both limits are strict. Compression is tested only when there are more than 20 tokens, and then
// over the last 20: a ratio equal to the threshold goes on, and only a higher one stops. Likewise
// an average of -1.0 goes on while -1.01 stops. A loop of eight tokens has a ratio of 2.5 and is
// stopped by the default 2.4; one of nine tokens no longer is.
INSTANTIATE_TEST_SUITE_P(
    Reports, EagerEarlyStop,
    ::testing::Values(
        EarlyStopCase{"WindowFullIsNotTested", repeated(20), std::nullopt, std::nullopt, std::nullopt},
        EarlyStopCase{"OneMoreThanTheWindowIsTested", repeated(21), std::nullopt, std::nullopt, false},
        EarlyStopCase{"VariedTokensGoOn", varied(40), -0.5f, std::nullopt, std::nullopt},
        EarlyStopCase{"RatioEqualToTheThresholdGoesOn", repeated(21), std::nullopt,
                      AxWordOps::compressionRatio(repeated(20)), std::nullopt},
        EarlyStopCase{"LogprobEqualToTheThresholdGoesOn", {}, -1.0f, std::nullopt, std::nullopt},
        EarlyStopCase{"LogprobBelowTheThresholdStops", {}, -1.01f, std::nullopt, false},
        EarlyStopCase{"ReportWithoutLogprobGoesOn", varied(5), std::nullopt, std::nullopt, std::nullopt},
        EarlyStopCase{"FourTokenLoopStops", loop(4), -0.5f, std::nullopt, false},
        EarlyStopCase{"SevenTokenLoopStops", loop(7), -0.5f, std::nullopt, false},
        EarlyStopCase{"EightTokenLoopStops", loop(8), -0.5f, std::nullopt, false},
        EarlyStopCase{"NineTokenLoopGoesOn", loop(9), -0.5f, std::nullopt, std::nullopt},
        EarlyStopCase{"ElevenTokenLoopGoesOn", loop(11), -0.5f, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<EarlyStopCase>& param) { return std::string(param.param.name); });

// Twenty tokens of four bytes each make the 80 bytes above the line. Loops of four and eight
// tokens deflate to 18 and 32 bytes, giving about 4.44 and exactly 2.5. These figures decide which
// loops are stopped, so a change in how the ratio is computed shows up here first. An empty list
// yields 0 instead of a division.
TEST(EagerEarlyStop, RatioIsTheTokenBytesOverTheirRawDeflateSize) {
    const auto window = [](size_t length) {
        const std::vector<int> tokens = loop(length);
        // Drops the first of the 21 tokens, leaving the 20 that the early stop looks at.
        return std::vector<int>(tokens.end() - 20, tokens.end());
    };
    EXPECT_FLOAT_EQ(AxWordOps::compressionRatio(window(4)), 80.0f / 18.0f);
    EXPECT_FLOAT_EQ(AxWordOps::compressionRatio(window(8)), 80.0f / 32.0f);
    EXPECT_EQ(AxWordOps::compressionRatio({}), 0.0f);
}

TEST(EagerEarlyStop, ProgressOfAPassIsAnsweredAndReachesTheStateOnTheMainThread) {
    Fixture f;
    AxProgress repeating;
    repeating.text = QStringLiteral(" la la la");
    repeating.tokens = repeated(30);
    AxProgress fine;
    fine.text = QStringLiteral(" fine");
    fine.tokens = varied(5);
    fine.avgLogprob = -0.2f;
    f.engine->script({std::optional<AxResult>(resultOfWords({{" fine", 0.0f}})), {fine, repeating}, {}});
    f.transcriber->runEagerPass(std::vector<float>(32000, 0.0f));
    // The first report has only five tokens and an average above -1.0, so it gets no answer. The
    // second has 30 equal tokens, more than the window, and is told to stop.
    EXPECT_EQ(f.engine->answers(), (std::vector<std::optional<bool>>{std::nullopt, false}));
    // The progress text arrives in the state later than the pass itself, so it is polled. The text
    // of the second report must be the one that remains.
    ASSERT_TRUE(
        TestEnvironment::waitUntil([&] { return f.transcriber->state().currentText == " la la la"; }));
}

struct FallbackCase {
    const char* name;
    QString text;
    // Reported as a double but stored as a whole number with the fraction cut off, so 2.9 counts
    // as 2 and 1.5 as 1.
    double fallbacks;
    bool printed;
};

class EagerProgressHandler : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(EagerProgressHandler, StoresTextAndFallbacksAndPrintsAShorterTextAfterAFallback) {
    const FallbackCase& c = GetParam();
    Fixture f;
    // Starting from a copy of the current state changes just the two fields that matter, since
    // setState takes a whole state.
    auto state = f.transcriber->state();
    state.currentText = QStringLiteral(" hello world");
    state.currentFallbacks = 1;
    f.transcriber->setState(state);
    AxProgress report;
    report.text = c.text;
    report.timings.totalDecodingFallbacks = c.fallbacks;
    ::testing::internal::CaptureStdout();
    f.transcriber->handleProgress(report);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.printed ? "Fallback occured: " + std::to_string(int(c.fallbacks)) + "\n" : "");
    EXPECT_EQ(f.transcriber->state().currentText, c.text);
    EXPECT_EQ(f.transcriber->state().currentFallbacks, int(c.fallbacks));
}

// Every case starts from the text hello world with one fallback. The message needs both a shorter
// text and a higher count: hi with 2.9 prints 2, hi with 1.5 is still one fallback and stays
// silent, and a longer text prints nothing even at 2.
INSTANTIATE_TEST_SUITE_P(
    Reports, EagerProgressHandler,
    ::testing::Values(FallbackCase{"ShorterAfterAFallback", " hi", 2.9, true},
                      FallbackCase{"ShorterSameCount", " hi", 1.5, false},
                      FallbackCase{"LongerAfterAFallback", " hello world again", 2.0, false}),
    [](const ::testing::TestParamInfo<FallbackCase>& param) { return std::string(param.param.name); });

} // namespace
