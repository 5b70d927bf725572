#pragma once

// Operations over results and word timings that the streaming transcriber builds on.

#include "Speech/ax/AxTypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace AxWordOps {

// The word timings of all segments, in order.
std::vector<AxWordTiming> allWords(const AxResult& result);

// Trimmed, lower case, without punctuation, runs of spaces made one.
QString normalizedWord(const QString& word);

// The words on which both lists agree from the start, taken from `second`.
std::vector<AxWordTiming> longestCommonPrefix(const std::vector<AxWordTiming>& first,
                                              const std::vector<AxWordTiming>& second);
// `second` without as many leading words as the common prefix has.
std::vector<AxWordTiming> differentSuffix(const std::vector<AxWordTiming>& first,
                                          const std::vector<AxWordTiming>& second);

// Byte size of the tokens as 32-bit integers over the size of their raw deflate compression.
float compressionRatio(const std::vector<int>& tokens);

// The early-stop test of a progress report: false (stop decoding) when the latest `window`
// tokens compress better than the options' compression-ratio threshold (tested only when the
// report holds more than `window` tokens), or when the report's average log-probability is below
// the log-probability threshold (skipped for a report without one); otherwise no answer. A
// compression-ratio threshold of 0 is none.
std::optional<bool> earlyStopAnswer(const AxProgress& progress, int window, const AxDecodingOptions& options);

QString joinedWords(const std::vector<AxWordTiming>& words);

// One result out of the passes: the confirmed words first, then the words of the latest
// result that start after the last confirmed one. Its text is all those words joined.
AxResult mergeResults(const std::vector<std::optional<AxResult>>& results,
                      const std::vector<AxWordTiming>& confirmedWords);

} // namespace AxWordOps
