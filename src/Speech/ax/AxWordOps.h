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

// Byte size of the tokens as 32-bit integers over the size of their zlib compression.
float compressionRatio(const std::vector<int>& tokens);

QString joinedWords(const std::vector<AxWordTiming>& words);

// One result out of the passes: the confirmed words first, then the words of the latest
// result that start after the last confirmed one. Its text is all those words joined.
AxResult mergeResults(const std::vector<std::optional<AxResult>>& results,
                      const std::vector<AxWordTiming>& confirmedWords);

} // namespace AxWordOps
