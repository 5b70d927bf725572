// One pass of the eager streaming transcriber: transcribe from the anchor on, agree with the
// previous pass, rebuild the confirmed and hypothesis texts.

#include "Foundation/Logging.h"
#include "Platform/MainQueue.h"
#include "Speech/EagerAudioStreamTranscriber.h"
#include "Speech/EagerLogText.h"
#include "Speech/ax/AxWordOps.h"

#include <cstdio>

using namespace AxWordOps;

namespace {

// A word that starts exactly at `seconds` is kept. This matters for the anchor, whose first word's
// start is the very value stored as lastAgreedSeconds.
std::vector<AxWordTiming> wordsFrom(const AxResult& result, float seconds) {
    std::vector<AxWordTiming> words;
    for (AxWordTiming& word : allWords(result)) {
        if (word.start >= seconds) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

// The log counts the words: they are what the user said.
QString counted(const std::vector<AxWordTiming>& words) {
    return words.size() == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(words.size());
}

} // namespace

// Returns the results of the passes so far merged with the confirmed words. A failed transcription
// is only logged: it adds no entry, and the texts are rebuilt from the lists as they stand.
std::optional<AxResult> EagerAudioStreamTranscriber::runEagerPass(const std::vector<float>& samples) {
    const State start = state();
    const double seconds = double(samples.size()) / 16000.0;
    Logging::info({"[EagerMode] " + shortestDecimal(start.lastAgreedSeconds) + "-" +
                   shortestDecimal(seconds) + " seconds"});

    AxDecodingOptions options = decodingOptions_;
    // The samples hold the whole recording, so the clip start makes this pass begin at the anchor,
    // and the anchor's tokens go in as the prefix. On the first pass that means second 0 and an
    // empty prefix.
    options.clipTimestamps = {start.lastAgreedSeconds};
    std::vector<int> prefix;
    for (const AxWordTiming& word : start.lastAgreedWords) {
        prefix.insert(prefix.end(), word.tokens.begin(), word.tokens.end());
    }
    options.prefixTokens = prefix;

    // Progress tasks may still be queued on the main thread when this pass returns; the shared
    // pointer keeps the object alive for them.
    std::shared_ptr<EagerAudioStreamTranscriber> self = shared_from_this();
    auto transcribed = transcriber_->transcribe(samples, options, [self](const AxProgress& progress) {
        // The task gets its own copy of the progress because it runs later. The early-stop answer
        // is given directly instead, as the decode needs it as the return value.
        MainQueue::async([self, progress] { self->handleProgress(progress); });
        return self->earlyStopAnswer(progress);
    });
    if (!transcribed) {
        Logging::error({"[EagerMode] Error: " + transcribed.error().description});
    } else {
        const std::optional<AxResult> result = transcribed.value();
        // Capturing by reference works because the call returns only after agree has finished.
        runOnMainAndWait([this, &result, &samples] { agree(result, samples.size()); });
    }

    runOnMainAndWait([this] {
        mutate([](State& s) { s.confirmedText = joinedWords(s.confirmedWords); });
        mutate([](State& s) {
            // The anchor words are shown at the head of the hypothesis, not in the confirmed text,
            // since the next pass hears them again.
            std::vector<AxWordTiming> hypothesis = s.lastAgreedWords;
            const auto suffix = differentSuffix(s.prevWords, s.hypothesisWords);
            hypothesis.insert(hypothesis.end(), suffix.begin(), suffix.end());
            s.hypothesisText = joinedWords(hypothesis);
        });
    });
    const State end = state();
    return mergeResults(end.eagerResults, end.confirmedWords);
}

void EagerAudioStreamTranscriber::agree(const std::optional<AxResult>& result, size_t sampleCount) {
    if (!result) {
        // An empty result leaves its mark in the list but does not touch prevResult, so the next
        // pass is compared with the last real result.
        mutate([](State& s) { s.eagerResults.push_back(std::nullopt); });
        return;
    }
    // Read once, before the anchor moves, so that both passes are cut at the same point and their
    // words line up.
    const float agreedSeconds = state().lastAgreedSeconds;
    mutate([&](State& s) { s.hypothesisWords = wordsFrom(*result, agreedSeconds); });
    bool append = true;
    const std::optional<AxResult> previous = state().prevResult;
    // The first result has nothing to be compared with: it is added to the list and becomes the
    // previous one.
    if (previous) {
        mutate([&](State& s) { s.prevWords = wordsFrom(*previous, agreedSeconds); });
        const State current = state();
        const auto common = longestCommonPrefix(current.prevWords, current.hypothesisWords);
        Logging::info({"[EagerMode] Prev " + counted(current.prevWords)});
        Logging::info({"[EagerMode] Next " + counted(current.hypothesisWords)});
        Logging::info({"[EagerMode] Found common prefix of " + counted(common)});
        if (common.size() >= size_t(agreementCountNeeded)) {
            // The last two common words become the anchor and the ones before them are confirmed.
            // With 5 common words, 3 are confirmed and 2 are kept back; confirming all 5 would
            // double the last two, because the next pass starts at the anchor. With exactly 2, the
            // anchor is set and nothing is confirmed.
            const std::vector<AxWordTiming> anchor(common.end() - agreementCountNeeded, common.end());
            // Each mutate is reported on its own, so a callback sees the new anchor words with the
            // old time before the next change.
            mutate([&](State& s) { s.lastAgreedWords = anchor; });
            mutate([&](State& s) { s.lastAgreedSeconds = anchor.front().start; });
            Logging::info({"[EagerMode] Found new last agreed word at " +
                           shortestDecimal(anchor.front().start) + " seconds"});
            mutate([&](State& s) {
                s.confirmedWords.insert(s.confirmedWords.end(), common.begin(),
                                        common.end() - agreementCountNeeded);
            });
            const State updated = state();
            Logging::info({"[EagerMode] Current:  " + shortestDecimal(updated.lastAgreedSeconds) + " -> " +
                           shortestDecimal(double(sampleCount) / 16000.0) + ", " +
                           counted(updated.confirmedWords) + " confirmed"});
        } else {
            Logging::info({"[EagerMode] Using same last agreed time " + shortestDecimal(agreedSeconds)});
            // Without agreement the anchor and the confirmed words stay, and this result is kept
            // out of the list that is merged at the end of the pass.
            append = false;
        }
    }
    // Done after a disagreement too, so the next pass is compared with the newest result, not with
    // the last one that agreed.
    mutate([&](State& s) { s.prevResult = result; });
    if (append) {
        mutate([&](State& s) { s.eagerResults.push_back(result); });
    }
}

void EagerAudioStreamTranscriber::handleProgress(const AxProgress& progress) {
    const int fallbacks = int(progress.timings.totalDecodingFallbacks);
    const State current = state();
    // Compared before the changes below overwrite the old text and count. Both signs are required:
    // a shorter text alone, or a new count alone, prints nothing.
    if (progress.text.size() < current.currentText.size() && fallbacks != current.currentFallbacks) {
        std::printf("Fallback occured: %d\n", fallbacks);
        std::fflush(stdout);
    }
    mutate([&](State& s) { s.currentText = progress.text; });
    mutate([&](State& s) { s.currentFallbacks = fallbacks; });
}
