/*
 * Compares, tests and merges the word lists of successive decoding passes. Words match by their
 * normalized text, while the timings kept are those of the newer list. longestCommonPrefix and
 * differentSuffix split a pass into the part that agrees with the previous one and the rest, and
 * mergeResults joins confirmed words with the tail of the latest result. earlyStopAnswer works on
 * progress reports instead, using compressionRatio to notice repetition. The functions keep no
 * state between calls.
 */
#include "Speech/ax/AxWordOps.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <cstring>

namespace AxWordOps {

std::vector<AxWordTiming> allWords(const AxResult& result) {
    std::vector<AxWordTiming> words;
    for (const AxSegment& segment : result.segments) {
        if (segment.words) {
            words.insert(words.end(), segment.words->begin(), segment.words->end());
        }
    }
    return words;
}

// Spaces are collapsed last because removing punctuation can bring them together: "A - b" becomes
// "a  b", then "a b". A word of punctuation alone becomes empty, so "," and "." compare equal.
QString normalizedWord(const QString& word) {
    QString lowered = word.trimmed().toLower();
    QString kept;
    kept.reserve(lowered.size());
    for (const QChar c : lowered) {
        if (!c.isPunct()) {
            kept.append(c);
        }
    }
    static const QRegularExpression spaces(QStringLiteral(" +"));
    return kept.replace(spaces, QStringLiteral(" "));
}

std::vector<AxWordTiming> longestCommonPrefix(const std::vector<AxWordTiming>& first,
                                              const std::vector<AxWordTiming>& second) {
    std::vector<AxWordTiming> common;
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        if (normalizedWord(first[i].word) != normalizedWord(second[i].word)) {
            break;
        }
        common.push_back(second[i]);
    }
    return common;
}

// For "a b c" and "a b d e" the result is "d e". The prefix is never longer than the second list,
// so the start iterator stays in range.
std::vector<AxWordTiming> differentSuffix(const std::vector<AxWordTiming>& first,
                                          const std::vector<AxWordTiming>& second) {
    const size_t common = longestCommonPrefix(first, second).size();
    return {second.begin() + qsizetype(common), second.end()};
}

float compressionRatio(const std::vector<int>& tokens) {
    QByteArray bytes(qsizetype(tokens.size() * sizeof(int32_t)), Qt::Uninitialized);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const int32_t value = tokens[i];
        std::memcpy(bytes.data() + i * sizeof(int32_t), &value, sizeof(value));
    }
    // The ratio is over the raw deflate data: qCompress gives a 4-byte length, then a zlib stream,
    // which wraps that data in a 2-byte header and a 4-byte checksum (no preset dictionary).
    const qsizetype compressed = qCompress(bytes).size() - 4 - 2 - 4;
    // Empty input yields no zlib stream, so the subtraction goes below zero; 0 then reads as not
    // repetitive.
    if (compressed <= 0) {
        return 0;
    }
    return float(bytes.size()) / float(compressed);
}

std::optional<bool> earlyStopAnswer(const AxProgress& progress, int window,
                                    const AxDecodingOptions& options) {
    // The sign is tested before the cast, which would turn a negative window into a huge size.
    // With a window of 60, a report of 60 tokens is not tested, while one of 61 is tested on its
    // last 60.
    if (window >= 0 && size_t(window) < progress.tokens.size() && options.compressionRatioThreshold != 0.0f) {
        const std::vector<int> latest(progress.tokens.end() - window, progress.tokens.end());
        if (compressionRatio(latest) > options.compressionRatioThreshold) {
            return false;
        }
    }
    if (progress.avgLogprob && *progress.avgLogprob < options.logProbThreshold) {
        return false;
    }
    return std::nullopt;
}

// No separator is added: the words carry their own leading spaces, as wordsOf leaves them.
QString joinedWords(const std::vector<AxWordTiming>& words) {
    QString text;
    for (const AxWordTiming& word : words) {
        text += word.word;
    }
    return text;
}

AxResult mergeResults(const std::vector<std::optional<AxResult>>& results,
                      const std::vector<AxWordTiming>& confirmedWords) {
    AxResult merged;
    std::vector<AxWordTiming> words = confirmedWords;
    const std::optional<AxResult>* latest = nullptr;
    // The last pass that has a result wins; earlier ones count only through the confirmed words.
    for (const auto& result : results) {
        if (result) {
            latest = &result;
        }
    }
    if (latest) {
        // The comparison is strict, so the last confirmed word is not repeated: if it starts at
        // 2.0, latest words at 1.5 and 2.0 are dropped and one at 2.4 is added. With nothing
        // confirmed, -1 lets a word at 0 through.
        const float after = confirmedWords.empty() ? -1.0f : confirmedWords.back().start;
        for (const AxWordTiming& word : allWords(**latest)) {
            if (word.start > after) {
                words.push_back(word);
            }
        }
        merged.language = (*latest)->language;
        merged.timings = (*latest)->timings;
    }
    merged.text = joinedWords(words);
    // Without words the result has no segment, since front() and back() need at least one.
    if (!words.empty()) {
        AxSegment segment;
        segment.start = words.front().start;
        segment.end = words.back().end;
        segment.text = merged.text;
        for (const AxWordTiming& word : words) {
            segment.tokens.insert(segment.tokens.end(), word.tokens.begin(), word.tokens.end());
        }
        segment.words = words;
        merged.segments.push_back(std::move(segment));
    }
    return merged;
}

} // namespace AxWordOps
